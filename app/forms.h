#pragma once

class DataModule6;
class Form1;
class Form4;
class Form8;
class Form9;
class Form10;
class Form33;
class Form2;
class Form5;
class Form23;
class Form3;
class Form7;
class Form14;
class Form28;
class Form29;
class Form34;
class Form303;
class Form26;
class Form27;
class Form30;
class Form31;
class Form32;
class Form35;
class Form45;
class Form58;

// The program's long-lived dialogs, created once at start-up in a fixed order and reached by
// every screen that opens or prepares another one. A pointer stays null until its screen is
// part of the program.
struct Forms
{
    DataModule6 *dataModule = nullptr;
    Form1 *form1 = nullptr;
    Form23 *form23 = nullptr;
    Form4 *form4 = nullptr;
    Form8 *form8 = nullptr;
    Form9 *form9 = nullptr;
    Form10 *form10 = nullptr;
    Form33 *form33 = nullptr;
    Form3 *form3 = nullptr;
    Form7 *form7 = nullptr;
    Form14 *form14 = nullptr;
    Form28 *form28 = nullptr;
    Form29 *form29 = nullptr;
    Form34 *form34 = nullptr;
    Form303 *form303 = nullptr;
    Form2 *form2 = nullptr;
    Form5 *form5 = nullptr;
    Form26 *form26 = nullptr;
    Form27 *form27 = nullptr;
    Form30 *form30 = nullptr;
    Form31 *form31 = nullptr;
    Form32 *form32 = nullptr;
    Form35 *form35 = nullptr;
    Form45 *form45 = nullptr;
    Form58 *form58 = nullptr;
};

Forms &forms();
