/*
 * Implements the Lua "calc" library. Each C function reads its arguments with luaL_check*, so a
 * wrong argument raises a Lua error, and pushes one result. The integer functions go through
 * CalcToInt32 and wrap as 32-bit values. luaopen_calc registers kFunctions under the global "calc"
 * and adds pi, e and nan. Unit conversion checks both names against kUnits, then looks for a
 * kConversions row in either direction.
 */
#include "lua/contrib/lua_calc.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <lua.hpp>

namespace {

const double kPi = 3.14159265358979323846;
const double kE = 2.71828182845904523536;

// The call consumes the pushed copies, so the stack is left as it was on entry.
int CallGlobalPrint(lua_State *state, int first_argument, int count) {
  lua_getglobal(state, "print");
  for (int i = 0; i < count; ++i) lua_pushvalue(state, first_argument + i);
  lua_call(state, count, 0);
  return 0;
}

// With no arguments, the sum is 0.
int Add(lua_State *state) {
  double sum = 0;
  for (int i = 1, top = lua_gettop(state); i <= top; ++i) sum += luaL_checknumber(state, i);
  lua_pushnumber(state, sum);
  return 1;
}

// a, then `combine` with each further argument in turn.
template <typename Combine>
int Fold(lua_State *state, Combine combine) {
  double value = luaL_checknumber(state, 1);
  for (int i = 2, top = lua_gettop(state); i <= top; ++i) value = combine(value, luaL_checknumber(state, i));
  lua_pushnumber(state, value);
  return 1;
}

int Sub(lua_State *state) { return Fold(state, [](double a, double b) { return a - b; }); }
int Mul(lua_State *state) { return Fold(state, [](double a, double b) { return a * b; }); }
int Div(lua_State *state) { return Fold(state, [](double a, double b) { return a / b; }); }

// 32-bit integer arithmetic wraps around, as the machine's does.
int Fact(lua_State *state) {
  // Values below 2 are returned as they are, including negatives and out-of-range numbers, which
  // become -2147483648. For example, fact(13) = 6227020800 wraps to 1932053504.
  int32_t n = CalcToInt32(luaL_checknumber(state, 1));
  if (n < 2) {
    lua_pushnumber(state, n);
    return 1;
  }
  uint32_t product = 1;
  // Once the product wraps to 0 it stays 0, so large n end early.
  for (uint32_t factor = static_cast<uint32_t>(n); factor >= 2 && product != 0; --factor) product *= factor;
  lua_pushnumber(state, static_cast<int32_t>(product));
  return 1;
}

int ShiftLeft(lua_State *state) {
  uint32_t value = static_cast<uint32_t>(CalcToInt32(luaL_checknumber(state, 1)));
  // The count is masked to 0..31, so shl(1, 33) = 2. Shifting unsigned avoids signed overflow, and
  // shl(1, 31) reads back as -2147483648.
  int32_t bits = CalcToInt32(luaL_checknumber(state, 2)) & 31;
  lua_pushnumber(state, static_cast<int32_t>(value << bits));
  return 1;
}

int ShiftRight(lua_State *state) {
  int32_t value = CalcToInt32(luaL_checknumber(state, 1));
  int32_t bits = CalcToInt32(luaL_checknumber(state, 2)) & 31;
  // Shifting a signed value keeps the sign, so shr(-8, 1) = -4.
  lua_pushnumber(state, value >> bits);
  return 1;
}

// 2 to the power n in 32-bit integers, so log2(31) is -2147483648 and exponents wrap at 32.
int PowerOfTwo(lua_State *state) {
  int32_t n = CalcToInt32(luaL_checknumber(state, 1));
  if (n >= 0) {
    lua_pushnumber(state, static_cast<int32_t>(UINT32_C(1) << (n & 31)));
  } else {
    // Negating through int64 keeps INT32_MIN from overflowing. For example, log2(-3) = 1 / 8 =
    // 0.125, and log2(-32) = 1.
    uint32_t bits = static_cast<uint32_t>(-static_cast<int64_t>(n)) & 31;
    lua_pushnumber(state, 1.0 / static_cast<int32_t>(UINT32_C(1) << bits));
  }
  return 1;
}

int Unit(lua_State *state) {
  double value = luaL_checknumber(state, 1);
  const char *from = luaL_checkstring(state, 2);
  const char *to = luaL_checkstring(state, 3);
  double result = 0;
  // An unknown pairing gives nil rather than an error.
  if (CalcConvertUnit(value, from, to, &result))
    lua_pushnumber(state, result);
  else
    lua_pushnil(state);
  return 1;
}

// Declared ahead because Help walks kFunctions, which lists Help.
int Help(lua_State *state);

// Only the first argument is printed.
int Trace(lua_State *state) { return CallGlobalPrint(state, 1, 1); }

// The null entry ends the list for both luaL_register and Help.
const luaL_Reg kFunctions[] = {
    {"add", Add},     {"sub", Sub},         {"mul", Mul},         {"div", Div},   {"fact", Fact},
    {"shl", ShiftLeft}, {"shr", ShiftRight}, {"log2", PowerOfTwo}, {"unit", Unit}, {"help", Help},
    {"trace", Trace}, {nullptr, nullptr},
};

int Help(lua_State *state) {
  for (const luaL_Reg *function = kFunctions; function->name; ++function) {
    lua_pushfstring(state, "calc.%s()", function->name);
    // The printed copy is consumed by the call, so the pop removes the original string.
    CallGlobalPrint(state, lua_gettop(state), 1);
    lua_pop(state, 1);
  }
  return 0;
}

const char *const kUnits[] = {"msec", "knot", "meter", "inch",  "foot", "mile", "kilogram", "pound", "c",
                              "f",    "sec",  "min",   "hour",  "day",  "deg",  "rad",      "grad"};

// Each row works both ways. For example, c→f turns 100 into 32 + 1.8 × 100 = 212, and f→c turns
// 212 back into (212 - 32) / 1.8 = 100.
struct Conversion {
  const char *from, *to;
  double offset, factor;  // to = offset + factor * from
};

// Conversions are not chained: kilogram to meter has no row and fails. knot to msec uses the
// msec/knot row backwards.
const Conversion kConversions[] = {
    {"deg", "rad", 0, kPi / 180},
    {"deg", "grad", 0, 10.0 / 9},
    {"grad", "rad", 0, kPi / 200},
    {"c", "f", 32, 1.8},
    {"min", "sec", 0, 60},
    {"hour", "min", 0, 60},
    {"hour", "sec", 0, 3600},
    {"day", "hour", 0, 24},
    {"day", "min", 0, 1440},
    {"day", "sec", 0, 86400},
    {"msec", "knot", 0, 1.9438444924406046},
    {"inch", "meter", 0, 0.0254},
    {"foot", "inch", 0, 12},
    {"inch", "mile", 0, 0.0254 / 1609},
    {"mile", "foot", 0, 1609 / 0.3048},
    {"mile", "meter", 0, 1609},
    {"foot", "meter", 0, 0.3048},
    {"kilogram", "pound", 0, 2.2046226218487757},
};

bool IsUnit(const char *name) {
  for (const char *unit : kUnits)
    if (strcmp(unit, name) == 0) return true;
  return false;
}

}  // namespace

int CalcToInt32(double value) {
  // The test is negated so that NaN, for which every comparison is false, also gives the minimum.
  // In-range values truncate toward zero: 3.9 → 3, and -3.9 → -3.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

bool CalcConvertUnit(double value, const char *from, const char *to, double *result) {
  if (!IsUnit(from) || !IsUnit(to)) return false;
  // Identical names return the value unchanged, even for units no row mentions.
  if (strcmp(from, to) == 0) {
    *result = value;
    return true;
  }
  for (const Conversion &row : kConversions) {
    if (strcmp(row.from, from) == 0 && strcmp(row.to, to) == 0) {
      *result = row.offset + row.factor * value;
      return true;
    }
    if (strcmp(row.from, to) == 0 && strcmp(row.to, from) == 0) {
      *result = (value - row.offset) / row.factor;
      return true;
    }
  }
  return false;
}

void luaopen_calc(lua_State *state) {
  // luaL_register leaves the table on top of the stack, so each field is set at -2 after its value
  // is pushed. The final pop drops the table.
  luaL_register(state, "calc", kFunctions);
  lua_pushnumber(state, kPi);
  lua_setfield(state, -2, "pi");
  lua_pushnumber(state, kE);
  lua_setfield(state, -2, "e");
  lua_pushnumber(state, std::numeric_limits<double>::quiet_NaN());
  lua_setfield(state, -2, "nan");
  lua_pop(state, 1);
}
