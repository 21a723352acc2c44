#pragma once

namespace corvalis_app {

// For `validate`: from now on, for the rest of the process, an audio clip that would play as
// silence (it cannot be read or decoded, or holds no sound) is refused with the clip loader's
// reason, so the scene loader reports it at the file, object and field that name the clip.
// Each file is decoded once, however many fields name it. The run keeps the platform's own
// loader, which plays such a clip as silence and logs why.
void refuseSilentClips();

} // namespace corvalis_app
