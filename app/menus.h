#pragma once

class Form1;

// Connects every main-menu entry that a registered screen answers; the others stay disabled.
void wireMainMenu(Form1 &main);
