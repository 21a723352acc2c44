/*
 * Looks objects up by tag and checks that the answer follows creation, retagging, activity and
 * removal. Objects are created in the world and tagged afterwards, and each lookup returns the
 * active matches in creation order, whatever order the tags were set in. The helpers turn the
 * found pointers into names, so a failure prints something readable. Removal comes in two kinds:
 * one waits for the end of the frame, so a test must step the world to see it, and the other shows
 * at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/World.h"

namespace {

using platform::GameObject;
using platform::World;

std::vector<std::string> names(const std::vector<GameObject*>& objects) {
    std::vector<std::string> out;
    for (const GameObject* object : objects) {
        out.push_back(object->name());
    }
    return out;
}

class TagIndexTest : public ::testing::Test {
protected:
    // The tag is set in a separate step after creation, so this takes the same path as a later
    // change of tag. A null parent makes a root object.
    GameObject& tagged(const std::string& name, const std::string& tag, GameObject* parent = nullptr) {
        GameObject& object = world.createObject(name, parent);
        object.setTag(tag);
        return object;
    }
    std::vector<std::string> withTag(const std::string& tag) const { return names(world.findObjectsWithTag(tag)); }
    void frame() { world.step(1.0 / 120.0); }

    World world;
};

TEST_F(TagIndexTest, FindsTaggedObjectsInCreationOrderAndFollowsTagChanges) {
    GameObject& a = tagged("a", "Gem");
    GameObject& parent = tagged("parent", "Untagged");
    // Created between the two root objects, so it is expected between them too: being a child does
    // not change its place.
    tagged("child", "Gem", &parent);
    GameObject& b = tagged("b", "Gem");
    EXPECT_EQ(withTag("Gem"), (std::vector<std::string>{"a", "child", "b"}));
    EXPECT_EQ(world.findObjectWithTag("Gem"), &a);
    EXPECT_EQ(withTag("Untagged"), (std::vector<std::string>{"parent"}));

    a.setTag("Wall");
    EXPECT_EQ(withTag("Gem"), (std::vector<std::string>{"child", "b"}));
    EXPECT_EQ(withTag("Wall"), (std::vector<std::string>{"a"}));
    // Tagged last among the three but created first, so it must return to the front and not be
    // appended.
    a.setTag("Gem");
    EXPECT_EQ(withTag("Gem"), (std::vector<std::string>{"a", "child", "b"})) << "creation order, not tagging order";
    b.setTag("Gem");
    EXPECT_EQ(withTag("Gem").size(), 3u) << "the same tag again changes nothing";
    EXPECT_TRUE(world.findObjectsWithTag("Nobody").empty());
    EXPECT_EQ(world.findObjectWithTag("Nobody"), nullptr);
}

TEST_F(TagIndexTest, InactiveObjectsAreSkippedAndFoundAgainOnceActive) {
    GameObject& first = tagged("first", "Gem");
    GameObject& parent = tagged("parent", "Untagged");
    tagged("child", "Gem", &parent);
    first.setActive(false);
    // The child is not switched off itself. It drops out because its parent is inactive, which
    // shows that lookups heed the whole chain above an object.
    parent.setActive(false);
    EXPECT_TRUE(world.findObjectsWithTag("Gem").empty());
    EXPECT_EQ(world.findObjectWithTag("Gem"), nullptr);

    // Brings the child back without touching its tag, while the first object stays hidden through
    // its own switch.
    parent.setActive(true);
    EXPECT_EQ(withTag("Gem"), (std::vector<std::string>{"child"}));
    first.setActive(true);
    EXPECT_EQ(world.findObjectWithTag("Gem"), &first);
}

TEST_F(TagIndexTest, DestroyedObjectsLeaveTheIndexWhenTheFrameEndsAndTheirSlotsServeNewObjects) {
    GameObject& parent = tagged("parent", "Gem");
    tagged("child", "Gem", &parent);
    tagged("kept", "Gem");
    // Takes the child along with it. Both still match until the frame has been stepped, hence
    // three results just below.
    world.destroy(parent);
    EXPECT_EQ(withTag("Gem").size(), 3u) << "destruction takes effect at the end of the frame";
    frame();
    EXPECT_EQ(withTag("Gem"), (std::vector<std::string>{"kept"}));

    // Created before its neighbour but tagged after it. The result must list it first all the
    // same, and both after the older object that survived, even though storage freed by the
    // destroyed pair can be used again.
    GameObject& late = tagged("late", "Untagged");
    tagged("reused", "Gem");
    late.setTag("Gem");
    EXPECT_EQ(withTag("Gem"), (std::vector<std::string>{"kept", "late", "reused"}));

    // Unlike destruction, this takes effect without a frame: the next lookup already misses the
    // object.
    world.discard(late);
    EXPECT_EQ(withTag("Gem"), (std::vector<std::string>{"kept", "reused"}));
    // Also immediate. The object count drops to zero along with the tags, so nothing is left
    // waiting for a frame.
    world.unloadSceneObjects();
    EXPECT_TRUE(world.findObjectsWithTag("Gem").empty());
    EXPECT_EQ(world.objectCount(), 0u);
}

} // namespace
