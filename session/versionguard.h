#pragma once

#include "buildstamp.h"

class DataModule6;

// The data side of the version check: reads `ver` (and the decimal separator), raises the
// stamp when this build is newer (the first client creates the row), and tells whether the
// database has seen a newer build. Database errors are thrown as DbError.
enum class VersionVerdict { Accepted, Refused };

VersionVerdict checkVersion(DataModule6 &dm, const BuildStamp &build);
