/*
 * Exercises the form components through their models, without loading QML. In the checkbox tests
 * data runs both ways: toggle() writes the new list to the FormFieldController, and a value set on
 * the controller comes back to the group, with signal spies counting the reports so that a doubled
 * or lost one shows. The other tests cover the user circle's initials, photo addresses and
 * colours, and the hover and caption rules of the buttons. Each test builds its own objects and
 * shares no state with the others.
 */
#include "component_host.h"

#include "backend/schema/structs/contact_struct.h"
#include "corvane/components/button_models.h"
#include "corvane/components/checkbox_group_model.h"
#include "corvane/components/user_circle_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(CheckboxGroup, TickOrderIsTheUsersOrderAndEachChangeReportsOnce)
{
    // Declared before the group here and below, so the controller outlives the group that listens
    // to it.
    FormFieldController controller;
    CorvaneCheckboxGroupModel group;
    QSignalSpy reports(&group, &CorvaneCheckboxGroupModel::selectionChanged);
    group.setController(&controller);

    group.toggle(QStringLiteral("Swapped"), true);
    group.toggle(QStringLiteral("Sent"), true);
    group.toggle(QStringLiteral("Received"), true);
    EXPECT_EQ(controller.value(), (QStringList{"Swapped", "Sent", "Received"}));
    // Unticking and ticking again moves the option to the end.
    group.toggle(QStringLiteral("Swapped"), false);
    group.toggle(QStringLiteral("Swapped"), true);
    EXPECT_EQ(controller.value(), (QStringList{"Sent", "Received", "Swapped"}));
    // Three ticks, one untick and one more tick. A toggle also comes back to the group through the
    // controller, and that echo must not be reported a second time.
    EXPECT_EQ(reports.count(), 5) << "one report per toggle";
    EXPECT_EQ(reports.last().at(0).toStringList(), controller.value());
}

TEST(CheckboxGroup, OutsideChangeUpdatesTheBoxesAndReportsOnce)
{
    FormFieldController controller({QStringLiteral("Sent")});
    CorvaneCheckboxGroupModel group;
    group.setController(&controller);
    // The spies start after the controller is attached, so they count just what the outside change
    // causes.
    QSignalSpy reports(&group, &CorvaneCheckboxGroupModel::selectionChanged);
    QSignalSpy refreshes(&group, &CorvaneModel::changed);

    controller.setValue({QStringLiteral("Received")});
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.at(0).at(0).toStringList(), QStringList{QStringLiteral("Received")});
    // Besides the report to listeners, the group signals its own view once so that the boxes are
    // redrawn.
    EXPECT_EQ(refreshes.count(), 1);
    EXPECT_TRUE(group.isTicked(QStringLiteral("Received")));
    EXPECT_FALSE(group.isTicked(QStringLiteral("Sent")));
    controller.setValue({QStringLiteral("Received")});
    EXPECT_EQ(reports.count(), 1) << "setting the same value notifies nobody";

    // The group's own list follows, so the next tick builds on the outside value.
    group.toggle(QStringLiteral("Sent"), true);
    EXPECT_EQ(controller.value(), (QStringList{"Received", "Sent"}));
}

TEST(CheckboxGroup, StartsFromTheCurrentValueAndReportsItOnceWhenNotInitialized)
{
    // A controller kept between openings: its current value differs from its initial one.
    FormFieldController controller({QStringLiteral("Sent")});
    controller.setValue({QStringLiteral("Sent"), QStringLiteral("Swapped")});
    CorvaneCheckboxGroupModel group;
    QSignalSpy reports(&group, &CorvaneCheckboxGroupModel::selectionChanged);
    // Attaching copies the current value into the group but reports nothing: the count is still 0
    // after reportInitial(true) below.
    group.setController(&controller);
    EXPECT_EQ(group.checkboxValues(), (QStringList{"Sent", "Swapped"}));

    // The argument says whether the field was already initialized. With true the group stays
    // silent; with false it reports the choice it started from.
    group.reportInitial(true);
    EXPECT_EQ(reports.count(), 0);
    group.reportInitial(false);
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.at(0).at(0).toStringList(), (QStringList{"Sent", "Swapped"}));

    // Unticking one option keeps the other earlier choice.
    group.toggle(QStringLiteral("Sent"), false);
    EXPECT_EQ(controller.value(), QStringList{QStringLiteral("Swapped")});

    CorvaneCheckboxGroupModel empty;
    QSignalSpy none(&empty, &CorvaneCheckboxGroupModel::selectionChanged);
    FormFieldController blank;
    empty.setController(&blank);
    empty.reportInitial(false);
    EXPECT_EQ(none.count(), 0) << "an empty choice is not reported";
}

TEST(CheckboxGroup, DisposedGroupNoLongerListens)
{
    FormFieldController controller;
    CorvaneCheckboxGroupModel group;
    group.setController(&controller);
    QSignalSpy reports(&group, &CorvaneCheckboxGroupModel::selectionChanged);
    // The group object still exists after this, so the controller's next change would reach it if
    // disposing did not end the listening.
    group.disposeModel();
    controller.setValue({QStringLiteral("Sent")});
    EXPECT_EQ(reports.count(), 0);
}

TEST(UserCircle, InitialsDashAndFontSizes)
{
    struct Case
    {
        QVariantMap contact;
        QString initials;
        bool showsInitials;
    };
    // Two words give the first letter of each, a single word gives its first two letters in upper
    // case, and a missing or blank alias gives a dash. showsInitials turns on whether a photoUrl
    // is given, whatever its scheme: both Zoe rows expect false, while their initials are still
    // worked out.
    const QList<Case> cases{
        {{{"alias", "Main Savings"}}, QStringLiteral("MS"), true},
        {{{"alias", "alpha"}}, QStringLiteral("AL"), true},
        {{{"alias", ""}}, QStringLiteral("-"), true},
        {{}, QStringLiteral("-"), true},
        {{{"alias", "   "}}, QStringLiteral("-"), true},
        {{{"alias", "Zoe"}, {"photoUrl", "https://example.org/z.png"}}, QStringLiteral("ZO"), false},
        {{{"alias", "Zoe"}, {"photoUrl", "file:///etc/passwd"}}, QStringLiteral("ZO"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UserCircleModel::initials(c.contact), c.initials) << c.contact.value("alias").toString().toStdString();
        EXPECT_EQ(UserCircleModel::showsInitials(c.contact), c.showsInitials);
    }
    ContactStruct record;
    EXPECT_EQ(UserCircleModel::initials(record), QStringLiteral("-"));
    record.setAlias(QStringLiteral("Main Savings"));
    EXPECT_EQ(UserCircleModel::initials(record), QStringLiteral("MS"));

    // The font is a third of the circle's size, rounded down: 80 / 3 = 26.67 gives 26, where
    // rounding to nearest would give 27.
    for (auto [size, font] : {std::pair{28, 9}, {48, 16}, {80, 26}, {124, 41}})
        EXPECT_EQ(UserCircleModel::fontSize(size), font) << size;
}

TEST(UserCircle, OnlyHttpPhotoAddressesAreLoaded)
{
    struct Case
    {
        const char *address;
        bool loaded;
    };
    for (const Case c : {Case{"https://example.org/a.png", true}, Case{"http://127.0.0.1:8080/a.png", true},
                         Case{"HTTPS://EXAMPLE.ORG/a.png", true}, Case{"file:///home/u/a.png", false},
                         Case{"qrc:/Pelko/assets/images/logo.svg", false}, Case{"javascript:alert(1)", false},
                         Case{"data:image/png;base64,AAAA", false}, Case{"https://", false},
                         Case{"a.png", false}, Case{"", false}})
        EXPECT_EQ(!UserCircleModel::photoSource(QString::fromLatin1(c.address)).isEmpty(), c.loaded) << c.address;
}

TEST(UserCircle, EveryNewViewPicksOneOfTheThreeColours)
{
    UserCircleModel circle;
    EXPECT_FALSE(circle.hasBackground()) << "the first frame has no fill";
    QSet<QRgb> seen;
    // If the three colours are equally likely, the chance that 200 picks miss one is about 3 ×
    // (2/3)^200, too small to make this test fail by luck.
    for (int i = 0; i < 200; ++i) {
        circle.pickBackground();
        ASSERT_TRUE(circle.hasBackground());
        // ASSERT ends the test at the first stray colour instead of repeating the failure for each
        // remaining pick.
        ASSERT_TRUE(UserCircleModel::backgroundColors().contains(circle.backgroundColor()));
        seen.insert(circle.backgroundColor().rgba());
    }
    EXPECT_EQ(seen.size(), 3);
}

TEST(CaptionedButton, DisabledButtonIgnoresHoverAndEmptyCaptionsHaveFallbacks)
{
    PinkBtnWTextModel button;
    // The second argument is whether the button is enabled. Entering a disabled button is not
    // recorded, so hovered() stays false.
    button.pointerInside(true, false);
    EXPECT_FALSE(button.hovered());
    EXPECT_FALSE(button.highlighted(false));
    button.pointerInside(true, true);
    // highlighted() combines the stored hover with the enabled state passed in at that moment, so
    // disabling the button removes the highlight without any pointer event.
    EXPECT_TRUE(button.highlighted(true));
    EXPECT_FALSE(button.highlighted(false)) << "a button disabled under the pointer is not pink";
    button.pointerInside(false, true);
    EXPECT_FALSE(button.hovered());
    // The pointer leaves while a dialog covers (and disables) the button: no highlight comes back.
    button.pointerInside(true, true);
    // Leaving counts even while disabled, unlike entering. Otherwise the hover stored one line
    // earlier would remain and light the button once it is enabled again.
    button.pointerInside(false, false);
    EXPECT_FALSE(button.highlighted(true));

    EXPECT_EQ(PinkBtnWTextModel::caption(QString()), QStringLiteral("text"));
    EXPECT_EQ(TabBarSelectorModel::caption(QString()), QStringLiteral("Opcion"));
    EXPECT_EQ(TabBarSelectorModel::caption(QStringLiteral("Movements")), QStringLiteral("Movements"));
    // The larger font starts at exactly 768; 767 is the last value with the smaller one.
    EXPECT_EQ(TabBarSelectorModel::fontSize(767), 16);
    EXPECT_EQ(TabBarSelectorModel::fontSize(768), 18);
}
