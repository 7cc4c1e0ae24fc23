// A log for programs that must not allocate or print while the library logs (fuzzing, stress,
// allocation counts): every message is formatted into a stack buffer, so its format and
// arguments are exercised, and only counted.
#pragma once

namespace zelto::test {

// Messages of priority 6 (errors) and in all since the program started.
long quietErrorLines();
long quietLines();

}  // namespace zelto::test
