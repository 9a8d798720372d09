#include "journey.h"

#include "platform/system/desktop.h"

Journey::Journey()
{
    desktop::interceptOpening([this](const QString& url) {
        opened << QUrl(url).toLocalFile();
        return true;
    });
}

Journey::~Journey()
{
    desktop::interceptOpening({});
}

void Journey::fillIn(std::initializer_list<std::pair<const char*, QString>> entries)
{
    for (const auto& [field, text] : entries)
        type(field, text);
}

void Journey::addPerson(const QString& firstName, const QString& lastName, const QString& city)
{
    command(Qt::Key_I);
    fillIn({{"imTF_adr_FirstName", firstName}, {"imTF_adr_LastName", lastName}, {"imTF_adr_City", city}});
    command(Qt::Key_S);
}

void Journey::registerThroughLinkBox(const QString& query, const QString& event, const QString& lastName)
{
    search(query);
    ASSERT_TRUE(drags::dragAndDrop(row(event), Target(linkBox())));
    command(Qt::Key_1);
    search(lastName);
    answerWindow([] { click("Register"); });
    drags::dragAndDrop(lists::cell(linkBox(), 0, imLinkBox::kTextColumn), row(lastName));
    EXPECT_THAT(messages(), Contains(HasSubstr("1")));
}

void Journey::chooseAt(const Spot& spot, const QString& item)
{
    answerMenu(item);
    rightClick(spot.control, spot.point);
}
