// A run of text with one set of character attributes: font, size, faces, spacing, script level, a named character
// style, and all that every inline item has. It edits its text, measures it with caches that belong to one scale,
// finds where a line must break, and paints itself.
//
// Lengths and indexes count characters (code points), not UTF-16 units.
#pragma once

#include "richtext/model/rich_object.h"

#include <QString>

#include <memory>
#include <vector>

// The attributes of a run that choose and place its font. Runs of one look share one copy of it.
struct RichRunLook {
    // The size before superscript or subscript reduced it.
    double originalFontSize = 0;
    qint64 characterSpacing = 0;
    // The named character style applied to the run; 0 for none.
    qint64 characterStyle = 0;
    // 0 until the size is first written or read; while the run is raised or lowered, the reduced size.
    qint64 fontSize = 0;
    // 0 normal, above 0 superscript, below 0 subscript.
    qint64 scriptLevel = 0;
    bool bold = false;
    bool italic = false;
    // Empty until the run's font is first written or read. Last, so that comparing looks compares it last.
    QString font;

    bool operator==(const RichRunLook&) const = default;
};

class RichStyleRun : public RichObject {
public:
    RichStyleRun(const Ref<RichTextEditor>& control, bool newId);
    // A negative length counts the characters of the text.
    RichStyleRun(const Ref<RichTextEditor>& control, const QString& text, bool newId, qint64 length);
    RichStyleRun(const Ref<RichTextEditor>& control, const XmlAttributes& attributes, bool newId);
    RichStyleRun(const Ref<RichTextEditor>& control, const XmlElement& element, bool newId);

    // A copy with the same id, positions, attributes and text; a saved default style is cloned, not shared.
    Ref<RichObject> clone() override;
    Ref<RichStyleRun> cloneRun();
    // The run's look into a style, each attribute defined.
    void copyStyleData(RichCharacterStyle& style);
    // The run's character attributes into another run, whose text, place and character style stay.
    void copyStyleData(RichStyleRun& target);
    void updateWithStyle(const RichCharacterStyle* style) override;
    void updateWithStyle(const RichParagraphStyle* style);

    // Text.
    qint64 getLength() const override { return m_length; }
    QString getCharacter(qint64 index) const override;
    QString getText(bool objects) const override;
    QString getText(qint64 first, qint64 last) const override;
    bool isEmpty(bool strict) const override;
    bool isMonolithic() const override { return false; }
    bool isSame(const RichObject* other) const override;
    qint64 seekEndPosition(qint64 start, double width) override;
    // Inserts after the character at paragraph position `position`, from startPosition - 1 to endPosition.
    void insertText(qint64 position, const QString& text) override;
    void deleteLeft(qint64 position) override;
    void deleteMid(qint64 first, qint64 last) override;
    void deleteRight(qint64 count) override;
    void deleteText(qint64 position) override;
    void reset() override;
    void appendText(const QString& text);
    // The length is always counted; a length given is not trusted over the text.
    void setText(const QString& text, qint64 length);
    void removeLineEndings();
    // Copies of the run cut at its tab characters, with a new tab item between each two.
    std::vector<Ref<RichObject>> splitOnTabs();

    // Attributes.
    // Reading a run without a font or size of its own gives it the editor's. A size is held to 1000 points.
    QString font() const;
    void setFont(const QString& name);
    qint64 fontSize() const;
    void setFontSize(qint64 size);
    // A size as the run takes it: held to 1000 points, the editor's default for none.
    qint64 sizeOrDefault(qint64 size) const;
    qint64 getFontSize() const { return fontSize(); }
    bool bold() const { return m_look->bold; }
    void setBold(bool on) { m_look.setMember(&RichRunLook::bold, on); }
    bool italic() const { return m_look->italic; }
    void setItalic(bool on) { m_look.setMember(&RichRunLook::italic, on); }
    qint64 characterSpacing() const { return m_look->characterSpacing; }
    void setCharacterSpacing(qint64 spacing) { m_look.setMember(&RichRunLook::characterSpacing, spacing); }
    qint64 getCharacterStyle() const { return m_look->characterStyle; }
    void setCharacterStyle(qint64 styleId) { m_look.setMember(&RichRunLook::characterStyle, styleId); }
    double originalFontSize() const { return m_look->originalFontSize; }
    void setOriginalFontSize(double size) { m_look.setMember(&RichRunLook::originalFontSize, size); }
    qint64 scriptLevel() const { return m_look->scriptLevel; }
    void setScriptLevel(qint64 level) { m_look.setMember(&RichRunLook::scriptLevel, level); }
    // All of the look at once, as a reader that has it whole gives it.
    const RichRunLook& look() const { return *m_look; }
    void setLook(const RichRunLook& look) { m_look.set(look); }
    void changeStyle(int code, bool on) override;
    void changeFont(const QString& name);
    void changeSize(qint64 size);
    void changeCharacterSpacing(qint64 spacing) { setCharacterSpacing(spacing); }
    void changeCharacterStyle(qint64 styleId);
    void changeToLowerCase();
    void changeToUpperCase();
    // `context` is the text before the run, which tells whether its first letter begins a word.
    void changeToTitleCase(const QString& context);
    void makeFontBigger();
    void makeFontSmaller();
    void saveDefaultCharacterStyle();
    bool isHyperlink() const { return !decorations().HyperLink.isEmpty(); }
    bool isSameStyle(const RichStyleRun& other) const;
    bool isSameCharacterStyle(const RichCharacterStyle& style) const;
    bool isSaved() const { return saveRun; }
    void setSaveState(bool keep) { saveRun = keep; }

    // Debugging aids: a line of "label: mine theirs" for each attribute of the look, and the run's description.
    QString findDifference(const RichStyleRun& other) const;
    void dump(std::vector<QString>& lines) const override;

    // The XML format.
    void getXML(XmlElement& parent) const override;

    // The number of widths the cache keeps.
    static constexpr int kWidthCacheLimit = 21;
    qint64 widthCacheSize() const { return m_measures ? qint64(m_measures->widths.size()) : 0; }

    // The flags come first, where they fill the room after the item's own flags.
    bool saveRun = false;

private:
    // The text holds characters beyond the basic plane, so that indexes need counting.
    bool m_wide = false;

public:
    Ref<RichCharacterStyle> defaultCharacterStyle;

protected:
    double onAscent(double scale) override;
    double onHeight(double scale) override;
    double onWidth(double scale, double x) override;
    double onPartialWidth(qint64 first, qint64 last, double scale, double x) override;
    void onScaleChanged() override { reset(); }
    void onPaintBackground(Graphics& g, double left, double y, double lineLeft, double right, double top, double height,
                           bool printing, double scale) override;
    void onPaintForeground(Graphics& g, double left, double baseLine, double lineLeft, double right, double spaceBefore,
                           double spaceAfter, bool printing, double scale) override;

private:
    // A document holds a run or two for each line, so that the widths are kept small.
    struct Width {
        qint32 first, last;
        float scale, width;
    };
    // What measuring found, made when the run is first measured: most runs of a long document never are.
    struct Measures {
        // The scale of the ascent and the height.
        double scale = 0;
        float ascent = -1;
        float height = -1;
        std::vector<Width> widths;
    };

    void readRunAttributes(const XmlAttributes& attributes);
    void checkScale(double scale);
    double lookupWidth(qint64 first, qint64 last, double scale);
    // The size whose metrics place raised and lowered text.
    double originalSize() const;
    double getOriginalAscent(double scale);
    double getOriginalDescent(double scale);
    void drawShadow(Graphics& g, double left, double baseLine, double width, double scale);
    // The UTF-16 index of a 1-based character index.
    qsizetype unitOf(qint64 index) const;
    void setStoredText(QString text);
    void dropWidths();

    QString m_text;
    qint64 m_length = 0;
    // Reading a font or size that is not set yet stores the default.
    mutable RichShared<RichRunLook> m_look;
    std::unique_ptr<Measures> m_measures;
};
