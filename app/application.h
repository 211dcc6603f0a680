#pragma once

#include "connection.h"

#include <QStringList>

// Start-up: the data module with its start-up connection, the main window and the login
// dialog, which is shown.
// Returns false when the start-up connection fails, after telling the user where the program
// could not connect (noConnectionText()).
bool startProgram(const QStringList &arguments, const QString &buildDate, const QString &buildTime);

// Applies the style named in the style file (writing the file first when it is missing or
// its first line is empty); returns the name read.
QString applyStoredStyle();

// Creates the main window and the login dialog after the data module exists (which must
// already be connected) and connects the main menu to the registered screens. The login
// dialog is created but not shown.
void createForms(const QStringList &arguments, const QString &buildDate, const QString &buildTime);

// Destroys every screen created, the last first, and the data module.
void stopProgram();
