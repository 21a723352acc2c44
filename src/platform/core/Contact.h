#pragma once

#include <string_view>

namespace platform {

class Collider;
class GameObject;

// What a trigger-entry or collision report tells a component about the other side.
// The pointers are valid for the duration of the call only; keep a Ref to hold on.
struct Contact {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    std::string_view tag;
};

} // namespace platform
