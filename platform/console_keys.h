// The keyboard of the terminal on standard input, read without waiting: BASIC's Break check.
#pragma once

namespace host {

// True when Escape was pressed on the terminal of standard input since the last look. Looks at most every
// 20 ms; false at once when standard input is no terminal. Other keys pressed meanwhile are dropped.
bool ConsoleEscapePressed();

}  // namespace host
