// An error escaping a window's event handler is shown, and the program goes on.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <gtest/gtest.h>

#include "app/ui/mainwin/Application.h"
#include "core/base/Errors.h"
#include "support/Fakes.h"

namespace kelvix::testing {
namespace {

class TThrowingObject : public QObject {
public:
    bool event(QEvent*) override { throw Exception("Stream read error: the file ends early"); }
};

TEST(KelvixApplication, AnErrorEscapingAnEventHandlerIsShownNotFatal)
{
    TFakePrompts prompts;
    TThrowingObject target;
    QEvent event(QEvent::User);
    EXPECT_FALSE(ui::DeliverCatchingErrors([&] { return QApplication::instance()->notify(&target, &event); }));
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(prompts.Messages[0].Text, "Stream read error: the file ends early");

    // Without an error the delivery's own answer comes back.
    EXPECT_TRUE(ui::DeliverCatchingErrors([] { return true; }));
    EXPECT_EQ(prompts.Messages.size(), 1u);
}

}  // namespace
}  // namespace kelvix::testing
