// A key acts once per press, also across a box opening: the key that opened the box (still held,
// its release possibly dropped) never answers it with its repeats.
#include <gtest/gtest.h>

#include <QInputDevice>
#include <QKeyEvent>

#include "platform/KeyPresses.h"

namespace {

bool Press(int key, unsigned long atMs, bool flaggedRepeat = false)
{
    // A keyboard of the test's own: without an application Qt's default one is never freed.
    static QInputDevice keyboard(QStringLiteral("test keyboard"), 1, QInputDevice::DeviceType::Keyboard);
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, 0, 0, 0, QString(), flaggedRepeat, 1, &keyboard);
    event.setTimestamp(atMs);
    return platform::IsNewKeyPress(event);
}

struct KeyPressesTest : ::testing::Test {
    void SetUp() override { platform::ForgetKeysDown(); }
    void TearDown() override { platform::ForgetKeysDown(); }
};

// Return held: its press opens a box at 10000 ms; the platform repeats it (unflagged) from
// 600 ms on, every 40 ms. None of the repeats answers the box; a press after a gap longer than
// a second does.
TEST_F(KeyPressesTest, TheRepeatsOfTheKeyThatOpenedABoxNeverAnswerIt)
{
    ASSERT_TRUE(Press(Qt::Key_Return, 10000));
    platform::HoldKeysDown();   // the box opens
    for (unsigned long t = 10600; t <= 12600; t += 40) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(Press(Qt::Key_Return, t));
    }
    EXPECT_FALSE(Press(Qt::Key_Return, 13500));   // 900 ms after the last repeat: still held
    EXPECT_TRUE(Press(Qt::Key_Return, 14600));    // released unseen, pressed again
    EXPECT_FALSE(Press(Qt::Key_Return, 14640));   // its own repeats are repeats as before
    // Another key is not held by the box.
    EXPECT_TRUE(Press(Qt::Key_Escape, 10700));
}

// A quick tap opened the box and its release was dropped: a second press sooner than any
// platform repeats a key answers the box; so does a press after the box closed, for a key that
// never repeated. A key seen repeating stays held below the box.
TEST_F(KeyPressesTest, ATapWhoseReleaseWasDroppedDoesNotHoldItsKey)
{
    ASSERT_TRUE(Press(Qt::Key_Return, 20000));
    platform::HoldKeysDown();
    EXPECT_TRUE(Press(Qt::Key_Return, 20300));

    ASSERT_TRUE(Press(Qt::Key_Escape, 30000));
    platform::HoldKeysDown();   // a quit question
    platform::EndKeysHeld();    // answered with another key at once
    EXPECT_TRUE(Press(Qt::Key_Escape, 30700));

    ASSERT_TRUE(Press(Qt::Key_Space, 40000));
    platform::HoldKeysDown();
    EXPECT_FALSE(Press(Qt::Key_Space, 40550));
    platform::EndKeysHeld();
    EXPECT_FALSE(Press(Qt::Key_Space, 40590));
    EXPECT_TRUE(Press(Qt::Key_Space, 42000));
}

// Outside boxes nothing changes: a flagged repeat or a press of a key down is a repeat.
TEST_F(KeyPressesTest, OutsideBoxesAKeyDownOnlyRepeats)
{
    EXPECT_TRUE(Press(Qt::Key_Space, 100));
    EXPECT_FALSE(Press(Qt::Key_Space, 700));
    EXPECT_FALSE(Press(Qt::Key_Space, 5000, true));
    EXPECT_TRUE(Press(Qt::Key_T, 800));
}

} // namespace
