// The "calc" library of the Lua console: arithmetic over any number of arguments, 32-bit shifts,
// powers of two, constants and unit conversion.
#pragma once

struct lua_State;

// Registers the global table "calc" in `state`.
void luaopen_calc(lua_State *state);

// `value` converted to a 32-bit integer the way the processor truncates: NaN and values outside the
// 32-bit range give -2147483648.
int CalcToInt32(double value);

// Converts `value` from unit `from` to unit `to`; false when a name is unknown or no row joins the two.
bool CalcConvertUnit(double value, const char *from, const char *to, double *result);
