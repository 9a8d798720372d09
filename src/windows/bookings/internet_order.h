// One order of the table `internetorders`, which a web shop writes into the database and the program only reads. The
// bookings window loads a fresh one each time it shows an order:
//
//     InternetOrder order;
//     order.getOrder(list->RowTagAt(row).toString());
//     if (!order.order_id().isEmpty()) ...
//
// The shop's texts are kept as they are stored; a date is "YYYY-MM-DD HH:MM:SS", or the stored text itself where that
// is no date, so that a damaged row still shows what the shop wrote.
#pragma once

#include <QString>

class RowSet;

class InternetOrder {
public:
    // Loads the row whose id is that text, of decimal digits. Nothing is read for an empty text, nor for one that is no
    // id. A row that is not there leaves every value at its default, and a failure of the query is logged and shown.
    void getOrder(const QString& id);

    // Whether a row was found. A damaged row may lack its order number, and is shown all the same.
    bool loaded() const { return m_loaded; }
    // The shop's order number; empty while nothing was loaded.
    const QString& order_id() const { return m_order_id; }
    qint64 id() const { return m_id; }
    double amount() const { return m_amount; }
    // NULL and 0 are false.
    bool registered() const { return m_registered; }
    const QString& cart_json() const { return m_cart_json; }
    const QString& category() const { return m_category; }
    const QString& city() const { return m_city; }
    const QString& client_ip() const { return m_client_ip; }
    const QString& company() const { return m_company; }
    const QString& country() const { return m_country; }
    const QString& description() const { return m_description; }
    const QString& email() const { return m_email; }
    const QString& firstname() const { return m_firstname; }
    const QString& gender() const { return m_gender; }
    const QString& lang_id() const { return m_lang_id; }
    const QString& lastname() const { return m_lastname; }
    const QString& note() const { return m_note; }
    const QString& order_date() const { return m_order_date; }
    // The column `currency`.
    const QString& pay_currency() const { return m_pay_currency; }
    // As the shop writes it; "\"NO\"" until a row is loaded.
    const QString& print_confirm() const { return m_print_confirm; }
    const QString& registered_by() const { return m_registered_by; }
    const QString& registered_date() const { return m_registered_date; }
    const QString& saferpay_confirm_id() const { return m_saferpay_confirm_id; }
    const QString& session_id() const { return m_session_id; }
    const QString& status() const { return m_status; }
    const QString& street() const { return m_street; }
    const QString& zip() const { return m_zip; }

private:
    void getOrderRows(const QString& id);
    void read(const RowSet& row);

    qint64 m_id = 0;
    bool m_loaded = false;
    double m_amount = 0;
    bool m_registered = false;
    QString m_cart_json, m_category, m_city, m_client_ip, m_company, m_country, m_description, m_email, m_firstname,
        m_gender, m_lang_id, m_lastname, m_note, m_order_date, m_order_id, m_pay_currency, m_registered_by,
        m_registered_date, m_saferpay_confirm_id, m_session_id, m_status, m_street, m_zip;
    QString m_print_confirm = "\"NO\"";
};

namespace bookings {

// "YYYY-MM-DD HH:MM:SS" for a stored date; empty for NULL or an empty text; the stored text itself where it is no date.
QString dateText(const QString& stored);

} // namespace bookings
