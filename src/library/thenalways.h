#pragma once

namespace Ferolin {

// Runs action, then finish, whether action succeeded or failed: the work of a
// scope guard, kept out of a destructor, where an error would end the program
// during unwinding and an error box would come before the box of the error
// that caused it. After a failed action an error of finish is dropped, so the
// action's error goes on alone to the caller's guard: one box, saying what
// failed first. After a successful action finish's error goes on as any other.
template<typename Action, typename Finish>
void thenAlways(Action &&action, Finish &&finish)
{
    try {
        action();
    } catch (...) {
        try {
            finish();
        } catch (...) {
            // The first error is the one the user reads.
        }
        throw;
    }
    finish();
}

} // namespace Ferolin
