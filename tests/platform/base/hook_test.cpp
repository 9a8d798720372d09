/*
 * Checks that a hook reports the name given in its type, throws with that name when called or
 * required while unset, and is listed from construction to destruction. The list is shared by the
 * whole process, so the tests look for their own hooks by address and assume nothing about its
 * size or order.
 */
#include "platform/base/hook.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Doubler = Hook<"tests::doubler", int(int)>;

bool listed(const hooks::Listed& hook)
{
    // Searches by address, so a copy counts as a hook of its own, with its own entry.
    return std::ranges::find(hooks::all(), &hook) != hooks::all().end();
}

TEST(Hook, NamesItselfWhenCalledUnsetAndCallsWhatIsInstalled)
{
    Doubler hook;
    EXPECT_FALSE(hook);
    try {
        hook(2);
        FAIL() << "An unset hook was called";
    } catch (const NilObjectException& error) {
        EXPECT_EQ(error.Message, "No tests::doubler is installed");
    }
    EXPECT_THROW(hook.require(), NilObjectException);
    hook = [](int value) { return 2 * value; };
    EXPECT_EQ(hook(21), 42);
    EXPECT_NO_THROW(hook.require());
}

// A struct of hooks built with designated initializers, as start-up hands them on, keeps each hook's name.
TEST(Hook, KeepsItsNameThroughACallableAndACopy)
{
    struct Hooks {
        Doubler twice;
        Hook<"tests::unset", void()> unset;
    };
    const Hooks given{.twice = [](int value) { return 2 * value; }};
    const Hooks kept = given;
    EXPECT_STREQ(kept.twice.name(), "tests::doubler");
    EXPECT_EQ(kept.twice(4), 8);
    EXPECT_STREQ(kept.unset.name(), "tests::unset");
    EXPECT_THROW(kept.unset(), NilObjectException);
}

TEST(Hook, IsListedWhileItLives)
{
    const hooks::Listed* gone = nullptr;
    {
        Doubler first;
        const Doubler second = first;
        EXPECT_TRUE(listed(first) && listed(second));
        // From here on the address is only compared with the list's entries, not followed, since
        // its hook ends with this block.
        gone = &first;
    }
    EXPECT_TRUE(std::ranges::find(hooks::all(), gone) == hooks::all().end());
    // One kept by its type is made once, and listed from then on.
    using Stored = Hook<"tests::stored", void()>;
    auto& stored = hooks::stored<Stored>();
    EXPECT_EQ(&stored, &hooks::stored<Stored>());
    EXPECT_TRUE(listed(stored));
}

} // namespace
