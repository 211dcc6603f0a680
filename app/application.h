#pragma once

#include <QStringList>

// Start-up: the style from the style file, the data module with its start-up connection,
// every dialog of the program in its fixed order, and the login dialog on screen.
// Returns false (after reporting) when the start-up connection fails.
bool startProgram(const QStringList &arguments, const QString &buildDate, const QString &buildTime);

// Applies the style named in the style file (writing the file first when it is missing or
// its first line is empty); returns the name read.
QString applyStoredStyle();

// Creates the main window and every dialog after the data module exists (which must already be
// connected), in the program's fixed order, and connects the main menu to them. The login
// dialog is created but not shown.
void createForms(const QStringList &arguments, const QString &buildDate, const QString &buildTime);

// Destroys what startProgram() or createForms() created, in reverse order.
void stopProgram();
