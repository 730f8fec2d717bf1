#pragma once

#include "ui/codeedit/QorColorEditColorizer.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>

// Colours command lines in the script editor: the language's words in blue, true and false in the
// constant colour and "//" comments in green, everything else black. Words compare ignoring case.
// Colours are 0x00BBGGRR.
class QorScriptColorizer : public QorColorEditColorizer {
public:
    static constexpr QorColorEditColor kDefaultColor = 0x000000u;
    static constexpr QorColorEditColor kCommentColor = 0x008000u;
    static constexpr QorColorEditColor kConstantColor = 0x405080u;
    static constexpr QorColorEditColor kKeywordColor = 0xFA0000u;
    static constexpr size_t kWordCount = 404;
    // The vocabulary, inserted in this order.
    static const std::array<const char*, kWordCount> kWords;

    QorScriptColorizer();
    ~QorScriptColorizer() override;

    void ColorLine(const std::u32string& line, QorColorEditColors& colors) override;
    virtual void AddKeyword(const std::string& word);
    virtual bool IsKeyword(const std::string& word) const;

    int32_t GetKeywordCount() const { return static_cast<int32_t>(keywords_.size()); }
    // The colour a trimmed word takes.
    QorColorEditColor WordColor(const std::u32string& word) const;

private:
    std::string Key(const std::string& word) const;

    std::set<std::string> keywords_;
    bool caseInsensitive_ = true;
};
