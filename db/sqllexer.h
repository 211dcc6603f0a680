#pragma once

#include <QStringView>

// How the server cuts a statement text into tokens, as far as the client needs to know: where
// quoted texts and names, comments and dollar-quoted bodies begin and end, and what is a name,
// a number or a "$n" parameter. The statement splitter and the ":name" parameter scanner both
// read texts through it, by the server's lexical rules:
//
// - a name starts with an ASCII letter, "_" or any character outside ASCII and goes on with
//   those, digits and "$" ("a$b" is one name; "x1$$" too);
// - 'text' doubles its quote; E'text' also takes backslash escapes; B'', X'', N'' and U&''
//   are plain texts; a text followed by blanks holding a line break and another quote goes on
//   (in its own mode);
// - "name" and U&"name" double their quote;
// - -- runs to the end of the line; /* */ nests;
// - $tag$ ... $tag$ with a tag that starts like a name and holds no "$" (an empty tag too),
//   only where a token starts: not inside a name, while "1$$" is a number and a body;
//   "$1" is a parameter;
// - a number takes its digits, point, exponent and (as the server refuses it) letters that
//   follow it;
// - anything else is a token of one character.
enum class SqlToken { Blank, Comment, Text, QuotedName, DollarBody, Name, Number, Parameter, Other };

// The token that starts at `at` (0 <= at < text.size()); `end` := the index just past it. A
// text, name, comment or body left open runs to the end of the text.
SqlToken sqlToken(QStringView text, qsizetype at, qsizetype &end);

// A character that starts a name: ASCII letter, "_", or any character outside ASCII.
bool isSqlNameStart(QChar c);
// One that goes on with it (digits too; "$", which a name also takes, is not counted here).
bool isSqlNameChar(QChar c);
