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
    static constexpr char16_t kForm[] = u"0000-00-00 00:00:00";
    if (text.size() != std::size(kForm) - 1)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool digit = kForm[i] == u'0';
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
    const qint64 number = id.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return;
    m_id = number;
    Ref<RowSet> rows;
    try {
        rows = imDB::imDatabase->SelectChecked("SELECT * FROM " + imDB::prefix() + "internetorders WHERE id = ?",
                                               {number});
    } catch (const DatabaseException& error) {
        records::reportSearchError(error);
        return;
    }
    if (!rows->AfterLastRow())
        read(*rows);
    rows->Close();
}

void InternetOrder::read(const RowSet& row)
{
    // A column that the shop's table lacks reads as empty.
    const auto column = [&](const char* name) {
        return row.HasColumn(name) ? row.Column(name) : DatabaseColumn(name, {});
    };
    const auto text = [&](const char* name) { return column(name).StringValue(); };
    const auto date = [&](const char* name) { return bookings::dateText(text(name)); };
    m_loaded = true;
    m_client_ip = text("client_ip");
    m_session_id = text("session_id");
    m_order_id = text("order_id");
    m_description = text("description");
    m_amount = column("amount").DoubleValue();
    m_order_date = date("order_date");
    m_pay_currency = text("currency");
    m_company = text("company");
    m_gender = text("gender");
    m_lastname = text("lastname");
    m_firstname = text("firstname");
    m_street = text("street");
    m_zip = text("zip");
    m_city = text("city");
    m_country = text("country");
    m_email = text("email");
    m_lang_id = text("lang_id");
    m_status = text("status");
    m_category = text("category");
    m_note = text("note");
    m_print_confirm = text("print_confirm");
    m_saferpay_confirm_id = text("saferpay_confirm_id");
    m_registered_by = text("registered_by");
    m_registered_date = date("registered_date");
    m_registered = column("registered").BooleanValue();
    m_cart_json = text("cart_json");
}
