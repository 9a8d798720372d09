/*
 * Drives the update, caret and redraw timers by calling tick by hand, so no test waits for real
 * time. A timer is started or restarted first, and each tick then does one step whose effect shows
 * in its index, the caret state or the redraw count.
 */
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_segment.h"
#include "runs_fixture.h"

namespace {

using Timers = RunsTest;

TEST_F(Timers, TheUpdatePassEndsAtTheLastParagraphAndRunsOnceMoreWhenRestartedMeanwhile)
{
    RichUpdateDataTimer empty(doc, 25);
    doc->removeAllParagraphs();
    empty.restart();
    EXPECT_TRUE(empty.isRunning());
    empty.tick();
    EXPECT_FALSE(empty.isRunning());

    paragraphs({"a", "b", "c"});
    RichUpdateDataTimer timer(doc, 25);
    EXPECT_FALSE(timer.isRunning());
    timer.restart();
    // Restarting twice before the first tick still asks for one pass only.
    timer.restart();
    std::vector<qint64> visited;
    const auto run = [&] {
        while (timer.isRunning()) {
            visited.push_back(timer.index());
            timer.tick();
            // Three restarts in the middle of a pass add a single further pass. Index 3, one past
            // the last paragraph, is the tick that ends a pass or begins the next.
            if (visited.size() == 2)
                for (int i = 0; i < 3; ++i)
                    timer.restart();
        }
    };
    run();
    EXPECT_EQ(visited, (std::vector<qint64>{0, 1, 2, 3, 0, 1, 2, 3})) << "one more pass, from the first paragraph";

    timer.restart();
    timer.kill();
    EXPECT_FALSE(timer.isRunning());
    timer.tick();
    EXPECT_FALSE(timer.isRunning());
}

TEST_F(Timers, TheCaretShowsAtOnceAndStopsHidden)
{
    paragraphs({"abc"});
    editor->setFocusState(true);
    int redraws = 0;
    editor->Redraw.connect([&] { ++redraws; });
    RichInsertionPointTimer blink(editor);
    blink.start();
    EXPECT_TRUE(doc->getInsertionPoint()->getCaretState());
    blink.tick();
    EXPECT_TRUE(doc->getInsertionPoint()->getCaretState()) << "shown through the first tick";
    blink.tick();
    EXPECT_FALSE(doc->getInsertionPoint()->getCaretState());
    blink.start();
    blink.stop();
    EXPECT_FALSE(doc->getInsertionPoint()->getCaretState());
    EXPECT_FALSE(blink.isRunning());
    // The caret changes four times: shown, hidden, shown again, hidden by stop.
    EXPECT_GE(redraws, 4);

    RichUpdateTimer redraw(editor);
    const int before = redraws;
    redraw.start();
    redraw.stop();
    EXPECT_EQ(redraws, before + 2) << "starting and stopping each draw once";
    redraw.tick();
    EXPECT_EQ(redraws, before + 2) << "a tick draws only what was flagged";
    editor->updateFlag = true;
    // The first tick draws and clears the flag, so the second draws nothing.
    redraw.tick();
    redraw.tick();
    EXPECT_EQ(redraws, before + 3);
}

} // namespace
