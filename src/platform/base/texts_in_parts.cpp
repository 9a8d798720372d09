#include "platform/base/texts_in_parts.h"

#include "platform/base/page_buffer.h"

#include <numeric>

void TextsIntoList::begin(std::span<const size_t> textsOfPart)
{
    const size_t count = std::accumulate(textsOfPart.begin(), textsOfPart.end(), size_t(0));
    texts.clear();
    // The list's megabytes, new to the program more often than not, had this thread take each of their faults as it
    // set them to empty texts, 20 ms at a million: threads of their own take them first.
    texts.reserve(qsizetype(count));
    populatePagesInParts(texts.data(), count * sizeof(QString));
    texts.resize(qsizetype(count));
    m_places = texts.data();
}

void TextsIntoList::put(size_t, size_t place, QString text)
{
    m_places[place] = std::move(text);
}
