#pragma once

class Form1;

// Connects the main menu's entries to the dialogs they open (an entry without a handler stays
// disabled). Called once after every dialog has been created.
void wireMainMenu(Form1 &main);
