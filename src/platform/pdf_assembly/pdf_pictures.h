// How large the pictures of the drawings and the templates are drawn, and a picture stored anew at fewer dots where it
// has more than the optimising asks for.
#pragma once

#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pdf_internal {

// The largest size, in points, at which each picture is drawn, found by following the contents and the forms they
// draw.
class PictureSizes : public QPDFObjectHandle::ParserCallbacks {
public:
    using Sizes = std::map<QPDFObjGen, std::pair<double, double>>;

    PictureSizes(QPDFObjectHandle resources, QPDFMatrix ctm, Sizes& sizes, int depth)
        : m_resources(resources), m_ctm(ctm), m_sizes(sizes), m_depth(depth)
    {}

    void handleObject(QPDFObjectHandle object) override
    {
        if (!object.isOperator()) {
            m_operands.push_back(object);
            return;
        }
        const std::string name = object.getOperatorValue();
        if (name == "q") {
            m_saved.push_back(m_ctm);
        } else if (name == "Q" && !m_saved.empty()) {
            m_ctm = m_saved.back();
            m_saved.pop_back();
        } else if (name == "cm" && m_operands.size() == 6 && numbers()) {
            m_ctm.concat(QPDFMatrix(number(0), number(1), number(2), number(3), number(4), number(5)));
        } else if (name == "Do" && m_operands.size() == 1 && m_operands[0].isName()) {
            draw(m_operands[0].getName());
        }
        m_operands.clear();
    }
    void handleEOF() override {}

private:
    bool numbers()
    {
        for (auto& operand : m_operands)
            if (!operand.isNumber())
                return false;
        return true;
    }
    double number(size_t index) { return m_operands[index].getNumericValue(); }

    void draw(const std::string& name)
    {
        if (!m_resources.isDictionary())
            return;
        QPDFObjectHandle forms = m_resources.getKey("/XObject");
        QPDFObjectHandle object = forms.isDictionary() ? forms.getKey(name) : QPDFObjectHandle::newNull();
        if (object.isImage()) {
            auto& size = m_sizes[object.getObjGen()];
            size.first = std::max(size.first, std::hypot(m_ctm.a, m_ctm.b));
            size.second = std::max(size.second, std::hypot(m_ctm.c, m_ctm.d));
        } else if (object.isFormXObject() && m_depth < 20) {
            QPDFMatrix ctm = m_ctm;
            QPDFObjectHandle matrix = object.getDict().getKey("/Matrix");
            if (matrix.isMatrix())
                ctm.concat(QPDFMatrix(matrix.getArrayAsMatrix()));
            QPDFObjectHandle resources = object.getDict().getKey("/Resources");
            PictureSizes inner(resources.isDictionary() ? resources : m_resources, ctm, m_sizes, m_depth + 1);
            object.parseAsContents(&inner);
        }
    }

    QPDFObjectHandle m_resources;
    QPDFMatrix m_ctm;
    std::vector<QPDFMatrix> m_saved;
    std::vector<QPDFObjectHandle> m_operands;
    Sizes& m_sizes;
    int m_depth;
};

// Stores a picture of 8-bit RGB or grey anew at `resolution` dots per inch where it has more; others stay.
void downsample(QPDFObjectHandle image, std::pair<double, double> size, int resolution);

} // namespace pdf_internal
