#pragma once

#include "listdialog.h"

// "Роли" (menu "Роли"): the roles, read only, with a filter. Its "Добавить", "Изменить" and
// "Удалить" do nothing; roles are kept in the administration list (Form35).
class Form32 : public ui::ListDialog
{
    Q_OBJECT

public:
    explicit Form32(QWidget *parent = nullptr);
};
