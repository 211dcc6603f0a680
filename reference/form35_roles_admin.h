#pragma once

#include "editorlist.h"

// "Роли" (menu "Администрарование"): the roles with their dates and activity, over the shared
// `role`; rows are created and changed through Form58. Roles are never deleted.
class Form35 : public EditorList
{
    Q_OBJECT

public:
    explicit Form35(QWidget *parent = nullptr);

protected:
    void activated() override;
    void closed() override;
};
