# Writes the build's date and time texts ("Mar 18 2024", "19:32:52") into OUT when they
# differ from what it holds; run on every build of the program.
string(TIMESTAMP month "%m")
set(names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
math(EXPR index "${month} - 1")
list(GET names ${index} mon)
string(TIMESTAMP day "%d")
string(REGEX REPLACE "^0" " " day "${day}")
string(TIMESTAMP year "%Y")
string(TIMESTAMP clock "%H:%M:%S")
set(text "#include \"buildstamp.h\"\nQString buildDateText() { return QStringLiteral(\"${mon} ${day} ${year}\"); }\nQString buildTimeText() { return QStringLiteral(\"${clock}\"); }\n")
file(WRITE "${OUT}.tmp" "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.tmp" "${OUT}")
file(REMOVE "${OUT}.tmp")
