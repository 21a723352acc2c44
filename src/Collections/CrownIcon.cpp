/*
 * Dresses a crown's icon once, at creation: the icon's own renderer gets the empty look and child
 * 0 gets the filled look laid over it. Both materials come from the same colour pair, so the two
 * layers match. After that this code does not touch the icon again.
 */
#include "Collections/CrownIcon.h"

#include <array>

#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/scene3d/MeshRenderer.h"

namespace Tessaro::Collections {

namespace {

const platform::RegisterComponent<CrownIcon> registration{"CrownIcon"};

constexpr std::array<platform::EnumName<CrownIcon::Type>, 2> kTypes{{
    {"Black", CrownIcon::Type::Black},
    {"White", CrownIcon::Type::White},
}};

void show(platform::GameObject* object, const platform::MaterialRef& material) {
    if (auto* renderer = object != nullptr ? object->getComponent<platform::MeshRenderer>() : nullptr) {
        renderer->setSharedMaterial(material);
    }
}

} // namespace

// The argument's value is ignored; only its type matters, as it selects this overload for the
// enum.
std::span<const platform::EnumName<CrownIcon::Type>> enumNames(CrownIcon::Type) {
    return kTypes;
}

void CrownIcon::describe(platform::Describer<CrownIcon>& d) {
    d.field("IconType", &CrownIcon::IconType)
        .field("WhiteOn", &CrownIcon::WhiteOn)
        .field("WhiteOff", &CrownIcon::WhiteOff)
        .field("BlackOn", &CrownIcon::BlackOn)
        .field("BlackOff", &CrownIcon::BlackOff);
}

void CrownIcon::onCreate() {
    const bool white = IconType == Type::White;
    // With IconType White, the icon itself gets WhiteOff and child 0 gets WhiteOn. An icon without
    // a child 0 or a renderer is left as it is, since show() skips both cases.
    show(&gameObject(), white ? WhiteOff : BlackOff);
    show(transform().child(0), white ? WhiteOn : BlackOn);
}

} // namespace Tessaro::Collections
