/*
 * Registers RawImage and describes its texture on top of the shared Graphic fields.
 */
#include "platform/ui/RawImage.h"

#include "platform/core/Registration.h"

namespace platform {

namespace {
const RegisterComponent<RawImage> registration{"RawImage"};
} // namespace

void RawImage::describe(Describer<RawImage>& d) { d.base<Graphic>().field("texture", &RawImage::texture); }

} // namespace platform
