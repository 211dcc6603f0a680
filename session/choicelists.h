#pragma once

#include <QString>

// Departments a chooser offers: every department but the placeholder 0, which stands for
// "none" in the tables and is stored when nothing is chosen.
inline const QString kDepartmentChoices =
    QStringLiteral("select * from cmn_department.department where id <> 0 order by s_caption");
