/*
 * Loads one web order by its id and brings its dates into one form. getOrder turns the id into a
 * number, queries the row and lets read copy the columns into the members, setting m_loaded on the
 * way. Invalid ids, missing rows and failed queries leave m_loaded as it was, so a new object
 * stays unloaded. dateText is shared with the bookings list, which formats its date column with
 * it.
 */
#include "windows/bookings/internet_order.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "model/records/record_statements.h"
#include "platform/base/formats/dates.h"
#include "platform/sql/row_set.h"

namespace bookings {
namespace {

// The form in which the shop should write its dates, which then need no reading.
bool isFullDateTime(const QString& text)
{
    // A pattern in which 0 stands for any digit and the other characters for themselves. The size
    // of the array includes the closing null character, hence the 1 taken off below.
    static constexpr char16_t kForm[] = u"0000-00-00 00:00:00";
    if (text.size() != std::size(kForm) - 1)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool digit = kForm[i] == u'0';
        // isDigit also accepts digits of other scripts, which lie above '9', so the second test
        // limits the match to 0 to 9. Only the form is compared, not the values: "0000-00-00
        // 00:00:00" matches and is returned by dateText as it stands.
        if (digit ? !text[i].isDigit() || text[i].unicode() > '9' : text[i] != QChar(kForm[i]))
            return false;
    }
    return true;
}

} // namespace

QString dateText(const QString& stored)
{
    if (stored.isEmpty() || isFullDateTime(stored))
        return stored;
    try {
        return dates::sqlDateTime(dates::fromSql(stored));
    } catch (const InvalidArgumentException&) {
        // A date that the shop wrote wrongly is still shown, as written, rather than losing its order.
        return stored;
    }
}

} // namespace bookings

void InternetOrder::getOrder(const QString& id)
{
    getOrderRows(id);
}

void InternetOrder::getOrderRows(const QString& id)
{
    bool isNumber = false;
    // Blanks around the number are allowed, so " 42 " gives 42, while an empty text or "12a" sets
    // isNumber to false and ends the method before any query.
    const qint64 number = id.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return;
    // Set before the query, so id() returns the requested number even if no row is found; loaded()
    // tells the two cases apart.
    m_id = number;
    Ref<RowSet> rows;
    try {
        rows = imDB::imDatabase->SelectChecked("SELECT * FROM " + imDB::prefix() + "internetorders WHERE id = ?",
                                               {number});
    } catch (const DatabaseException& error) {
        records::reportSearchError(error);
        return;
    }
    // An empty result already stands after its last row, and read is then skipped.
    if (!rows->AfterLastRow())
        read(*rows);
    rows->Close();
}

void InternetOrder::read(const RowSet& row)
{
    // The columns read as text, and where each goes; `currency` is the order's pay_currency.
    static const std::pair<QString InternetOrder::*, const char*> texts[] = {
        {&InternetOrder::m_client_ip, "client_ip"},
        {&InternetOrder::m_session_id, "session_id"},
        {&InternetOrder::m_order_id, "order_id"},
        {&InternetOrder::m_description, "description"},
        {&InternetOrder::m_pay_currency, "currency"},
        {&InternetOrder::m_company, "company"},
        {&InternetOrder::m_gender, "gender"},
        {&InternetOrder::m_lastname, "lastname"},
        {&InternetOrder::m_firstname, "firstname"},
        {&InternetOrder::m_street, "street"},
        {&InternetOrder::m_zip, "zip"},
        {&InternetOrder::m_city, "city"},
        {&InternetOrder::m_country, "country"},
        {&InternetOrder::m_email, "email"},
        {&InternetOrder::m_lang_id, "lang_id"},
        {&InternetOrder::m_status, "status"},
        {&InternetOrder::m_category, "category"},
        {&InternetOrder::m_note, "note"},
        {&InternetOrder::m_print_confirm, "print_confirm"},
        {&InternetOrder::m_saferpay_confirm_id, "saferpay_confirm_id"},
        {&InternetOrder::m_registered_by, "registered_by"},
        {&InternetOrder::m_cart_json, "cart_json"},
    };
    // A column that the shop's table lacks reads as empty.
    const auto column = [&](const char* name) {
        return row.HasColumn(name) ? row.Column(name) : DatabaseColumn(name, {});
    };
    // Set for any row that was found, whatever its columns hold.
    m_loaded = true;
    for (const auto& [member, name] : texts)
        this->*member = column(name).StringValue();
    m_amount = column("amount").DoubleValue();
    // Both dates pass through dateText, so an empty registered_date stays empty, which the
    // bookings window takes to mean that nobody has registered the order yet.
    m_order_date = bookings::dateText(column("order_date").StringValue());
    m_registered_date = bookings::dateText(column("registered_date").StringValue());
    m_registered = column("registered").BooleanValue();
}
