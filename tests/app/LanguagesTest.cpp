/*
 * Checks how the window's language is chosen and how its texts are translated. ChooseLanguage gets
 * locale names in order of preference and must return the first the window has catalogs for, else
 * "en". TranslatedStatus must leave texts unchanged without catalogs and, under German, translate
 * each text made from a StatusFormat while passing other texts through. The fixture test reopens
 * the main window in each translated language and measures the status texts and button labels
 * against their controls.
 */
#include "app/Languages.h"
#include "app/StatusTranslation.h"
#include "tests/app/LanguageInUse.h"
#include "tests/app/MainWindowFixture.h"
#include "update/StatusFormats.h"
#include "update/UpdateEngine.h"

#include <gtest/gtest.h>
#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

TEST(ChooseLanguage, TakesTheFirstPreferredLanguageThatTheWindowSpeaks)
{
    // The names mix separators (underscore and hyphen), encoding and modifier suffixes, and script
    // subtags. English counts as spoken, so en_GB ahead of de gives "en", while pl_PL and nl,
    // neither spoken, fall back to "en".
    const struct {
        std::vector<const char*> preferred;
        const char* chosen;
    } cases[] = {
        {{}, "en"},
        {{"de_DE.UTF-8"}, "de"},
        {{"de-AT"}, "de"},
        {{"fr_CA", "de"}, "fr"},
        {{"pl_PL", "it_IT"}, "it"},
        {{"pl_PL", "nl"}, "en"},
        {{"en_GB", "de"}, "en"},
        {{"C", "ja"}, "en"},
        {{"ja_JP.UTF-8@cjk"}, "ja"},
        {{"zh-Hans-CN"}, "zh_CN"},
        {{"zh_SG"}, "zh_CN"},
        // The traditional script is not the simplified one, which is all there is.
        {{"zh_TW", "es"}, "es"},
        {{"zh-Hant-HK"}, "en"},
    };
    for (const auto& c : cases) {
        wxVector<wxString> preferred;
        for (const char* name : c.preferred)
            preferred.push_back(name);
        // The first preferred name tells the failing case apart.
        EXPECT_EQ(ChooseLanguage(preferred), c.chosen)
            << (c.preferred.empty() ? "none" : c.preferred.front());
    }
}

TEST(StatusTranslation, ShowsTheUpdatesTextsInTheTranslationOfTheirFormat)
{
    // The widest values, such as the largest 64-bit size, give the longest numbers the formats can
    // carry.
    const wxString english[] = {
        "Sending update...",
        wxString::Format(StatusFormat::kUpdateFailed, "Lumaro", 166, 2935),
        wxString::Format(StatusFormat::kFileTooBig, 18446744073709551615ULL),
        wxString::Format(StatusFormat::kCurrentOS, "v1.60, build 2900"),
        // No format of the update's: as it came, such as a cause from the system's USB.
        "LIBUSB_ERROR_ACCESS: the device node is not yours",
    };
    const char* const german[] = {
        "Update wird gesendet...",
        "FEHLER: Das Update ist anscheinend fehlgeschlagen. Lumaro hat Version 166, Build 2935",
        "Fehler: Datei ist zu groß! Der Speicher hat nur 18446744073709551615 KB.",
        "Ihr aktuelles OS ist v1.60, build 2900.",
        "LIBUSB_ERROR_ACCESS: the device node is not yours",
    };
    // The check without catalogs must come before CLanguageInUse, which sets translations for its
    // scope.
    for (std::size_t i = 0; i < std::size(english); ++i)
        EXPECT_EQ(TranslatedStatus(english[i]), english[i]) << "without catalogs";
    const CLanguageInUse inUse("de");
    ASSERT_EQ(inUse.Language(), "de");
    for (std::size_t i = 0; i < std::size(english); ++i)
        EXPECT_EQ(TranslatedStatus(english[i]), wxString::FromUTF8(german[i]));
}

// The window in every language that it speaks: the longest status texts break into lines that
// the status line shows in full, the button's labels fit the button, and the window keeps the
// size that it has in English.
TEST_F(MainWindow, EveryTextFitsInEveryLanguage)
{
    // Values such as 65535 make each format's text as long as it can get.
    const wxString texts[] = {
        wxString::Format(StatusFormat::kUpdateFailed, "Lumaro", 65535, 65535),
        wxString::Format(StatusFormat::kFileTooBig, 18446744073709551615ULL),
        wxString::Format(StatusFormat::kNoVersion, "Reserved1"),
        wxString::Format(StatusFormat::kConnectPrompt, "Lumaro"),
        "ERROR: Messages to the instrument are too small to carry data.",
        "ERROR: Synth is still not in update mode after reboot.",
        "ERROR: Instrument reports no memory for the update.",
        "ERROR: OS BinFile seems broken. Checksum does not match.",
        CUpdateEngine::kPackageDamaged,
    };
    // The English size is taken from the window that the fixture opened, which is then closed so
    // that each language opens its own.
    const wxSize englishSize = m_window->GetSize();
    Close();
    for (const char* language : kTranslatedLanguages) {
        SCOPED_TRACE(language);
        const CLanguageInUse inUse(language);
        ASSERT_EQ(inUse.Language(), language);
        Open();
        EXPECT_EQ(m_window->GetSize(), englishSize);

        auto* status = Find<wxStaticText>("ID_STATIC_TEXT");
        const wxSize room = status->GetClientSize();
        for (const wxString& text : texts) {
            SCOPED_TRACE(text);
            m_window->SetStatusText(text);
            const wxString shown = status->GetLabel();
            // Every text must change, so each literal message and kPackageDamaged needs a German
            // entry in every catalog.
            EXPECT_NE(shown, text) << "not translated";
            const wxArrayString lines = wxSplit(shown, '\n', '\0');
            // Lines are split on newlines with no escape character; their count times the
            // character height must fit the status control's client height, and each line's width
            // its client width.
            EXPECT_LE(static_cast<int>(lines.size()) * status->GetCharHeight(), room.GetHeight());
            for (const wxString& line : lines)
                EXPECT_LE(status->GetTextExtent(line).GetWidth(), room.GetWidth()) << line;
        }

        // Update, then Done, then the disabled Send.
        std::vector<wxString> labels{Button()->GetLabel()};
        m_window->OnUpdateDone();
        labels.push_back(Button()->GetLabel());
        m_window->EnableUpdate(false);
        labels.push_back(Button()->GetLabel());
        const wxString english[] = {"Update", "Done", "Send"};
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_NE(labels[i], english[i]) << "not translated";
            // The button keeps the size it was laid out with, so the label's best width must not
            // exceed that size.
            Button()->SetLabel(labels[i]);
            EXPECT_LE(Button()->GetBestSize().GetWidth(), Button()->GetSize().GetWidth())
                << labels[i];
        }
        // Each language closes its window, so the fixture's TearDown finds the weak reference
        // empty and only pumps.
        Close();
    }
}
