// Helpers shared by the dBASE tests.
#pragma once

#include <cstring>

#include "dbf/dbf.h"

inline DBF_FIELD_DEF Def(const char *name, int type, int length, int decimals = 0) {
  DBF_FIELD_DEF def = {};
  strncpy(def.name, name, sizeof def.name - 1);
  def.type = type;
  def.length = length;
  def.decimals = decimals;
  return def;
}
