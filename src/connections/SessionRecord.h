#pragma once
#include <QString>

// The credentials of the open profile, as the session information window keeps them and
// script macros read them. Filled when a profile is opened or remembered, emptied when a
// profile is deleted.
struct SecStruct
{
    QString LinkName; // profile name
    QString UserName;
    QString Password;
    QString Database;
    QString Provider; // the provider text as the profile stores it

    bool operator==(const SecStruct &) const = default;
};
