// damage_note.h - what a call that found damage can tell about it (which
// variable, which chunk), for the verbose report of this thread's last
// ZV_ECORRUPT.
//
// Thread safety: the note is per thread.
#ifndef ZARVO_ENGINE_DAMAGE_NOTE_H
#define ZARVO_ENGINE_DAMAGE_NOTE_H

#include <string>

namespace zarvo {
namespace internal {

void NoteDamage(std::string text);
// The last note of this thread, or null when none was made since the last
// ClearDamageNote.
const char* DamageNote();
void ClearDamageNote();

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_DAMAGE_NOTE_H
