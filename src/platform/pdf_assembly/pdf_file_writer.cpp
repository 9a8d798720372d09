// The numbers, references and compressed streams that the written file is made of.
#include "platform/pdf_assembly/pdf_file_writer.h"

#include <QByteArray>

#include <cmath>
#include <cstdio>

namespace pdf_internal {

std::string deflated(const std::string& data)
{
    const QByteArray packed = qCompress(reinterpret_cast<const uchar*>(data.data()), qsizetype(data.size()), 6);
    return std::string(packed.constData() + 4, size_t(packed.size() - 4));
}

namespace {

std::string number(double value)
{
    char text[32];
    // Values that would round to zero become 0.0, as -0.00003 would otherwise print as -0.0000.
    std::snprintf(text, sizeof text, "%.4f", std::abs(value) < 0.00005 ? 0.0 : value);
    std::string result = text;
    // 12.5000 becomes 12.5, while 100.0000 loses its zeros and then its point; the point keeps the
    // zeros before it from being stripped.
    result.erase(result.find_last_not_of('0') + 1);
    if (result.back() == '.')
        result.pop_back();
    return result;
}

} // namespace

std::string reference(int object)
{
    // Generation 0, the same with which FileWriter begins its objects.
    return std::to_string(object) + " 0 R";
}

std::string boxText(const Box& box)
{
    return '[' + number(box.left) + ' ' + number(box.bottom) + ' ' + number(box.right) + ' ' + number(box.top) + ']';
}

} // namespace pdf_internal
