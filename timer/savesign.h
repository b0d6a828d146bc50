// The sign under the lap file's label while laps are not saved, and the short tone that
// marks its coming.
#pragma once

namespace tikko {

// Shows or clears the sign as the laps now stand; the tone sounds when the sign appears.
void ShowSaveState();
// Ends the tone that marks the first unsaved lap once it has sounded its length, or at
// once with `end`; the main loop calls it on every pass and at the end.
void UnsavedTonePass(bool end = false);

}  // namespace tikko
