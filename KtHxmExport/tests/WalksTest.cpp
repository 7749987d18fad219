// The analysis and export walks: counts and statistics, cancel, and the model tree freed on
// every way out.
#include "KtHxmExport/Walks.h"
#include "KtHxmExport/model/Kelto.h"
#include "KtHxmExport/tests/ExportTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace exporttest;

class WalksTest : public SimHostTest {
protected:
    void SetUp() override
    {
        SimHostTest::SetUp();
        context.application = &application;
    }
    // Taken before and after a walk, equal counts show that the walk's objects gave back their
    // references to the host.
    long Outstanding() { return KELTOSIM(KeltoSim_OutstandingReferences)(); }

    RecordingContext context;
};

TEST_F(WalksTest, AnalysisLogsTheCountsInTheirOrderAndSetsTheProgressTotal)
{
    Serve(BaseProject());
    AnalyseProject(context);
    // The whole log is compared, so kinds with a count of zero need their line too. The total is 2
    // buildings + 6 stories + 1 chimney + 1 dwelling = 10; with the root and the project the
    // progress range becomes 12.
    const std::vector<std::string> expected = {
        "",
        "Starte Projektanalyse...",
        "",
        "Anzahl der Geländebereiche: 0",
        "Anzahl der Gebäude: 2",
        "Anzahl der Geschosse: 6",
        "Anzahl der Räume: 0",
        "Anzahl der Wände: 0",
        "Anzahl der Wandöffnungen: 0",
        "Anzahl der Türen: 0",
        "Anzahl der Fenster: 0",
        "Anzahl der Einrichtungsobjekte: 0",
        "Anzahl der Decken: 0",
        "Anzahl der Deckenöffnungen: 0",
        "Anzahl der automatisch erzeugten Deckenplatten: 0",
        "Anzahl der Öffnungen in automatisch erzeugten Deckenplatten: 0",
        "Anzahl der Stützen: 0",
        "Anzahl der Unter-/Überzüge: 0",
        "Anzahl der Podeste: 0",
        "Anzahl der Schornsteine: 1",
        "Anzahl der Treppen: 0",
        "Anzahl der Dächer: 0",
        "Anzahl der Dachfenster: 0",
        "Anzahl der Gauben: 0",
        "Anzahl der Wohnungen: 1",
        "Gesamtanzahl der Objekte: 10",
    };
    EXPECT_EQ(context.log, expected);
    // The root and the project count only towards the progress range.
    EXPECT_EQ(context.progressTotal, 12);
    // The analysis writes nothing and calls no member of the written properties.
    EXPECT_EQ(std::string(KELTOSIM(KeltoSim_CallLog)()).find("Width"), std::string::npos);
}

TEST_F(WalksTest, CancelledAnalysisLogsItWithoutStatisticsAndKeepsTheTotal)
{
    Serve(BaseProject());
    // A complete analysis of this project would set 12, so 77 still standing afterwards proves
    // that the cancelled one left the total alone.
    context.progressTotal = 77;
    const long before = Outstanding();
    // The flag is raised once, at the fourth pump, and stays set; by then the walk is under way
    // and holds host objects that it must release.
    context.onPump = [this](int pump) {
        if (pump == 4)
            context.cancel = true;
    };
    AnalyseProject(context);
    EXPECT_EQ(context.log, (std::vector<std::string>{"", "Starte Projektanalyse...",
                                                      "Analyse des Projekts wurde abgebrochen."}));
    EXPECT_EQ(context.progressTotal, 77);
    EXPECT_EQ(Outstanding(), before);
}

TEST_F(WalksTest, NoConnectionIsLogged)
{
    // Undoes what SetUp assigned. The message has to be the only line: not even the start of the
    // analysis is logged.
    context.application = nullptr;
    AnalyseProject(context);
    EXPECT_EQ(context.log, (std::vector<std::string>{
                               "Es besteht keine Verbindung zu Kelto. Bitte starten sie den Exportfilter erneut."}));
}

TEST_F(WalksTest, CancelledExportWalkStopsBeforeTheNextObjectAndFreesTheTree)
{
    Serve(BaseProject());
    XML_DOMDocument document = NewDocument();
    XML_DOMElement root = document.getDocumentElement();
    // Counted before the root object is made, so the root's own references belong to what must be
    // gone at the end.
    const long before = Outstanding();
    {
        // The inner block destroys the root before the references are compared. The child count is
        // checked while the root still lives, which shows that the walk itself drops the children
        // and does not leave them to the root's destructor.
        auto kelto = MakeRootObject(&application, &document, &root);
        // Pump 5 comes before the second story of the first building.
        context.onPump = [this](int pump) { context.cancel = pump >= 5; };
        ExportObject(context, kelto.get());
        EXPECT_EQ(kelto->GetChildCount(), 0u);
    }
    EXPECT_EQ(Outstanding(), before);
    EXPECT_EQ(CountElements(document, "IStory"), 1);
    EXPECT_EQ(CountElements(document, "IDwelling"), 0);
    // Four objects were finished before the cancel: the root, the project, the first building and
    // its first story.
    EXPECT_EQ(context.progressPosition, 4);
}

TEST_F(WalksTest, HostEndingInsideTheWalkLeavesItWithTheTreeFreed)
{
    Serve(BaseProject());
    XML_DOMDocument document = NewDocument();
    XML_DOMElement root = document.getDocumentElement();
    context.onPump = [](int pump) {
        if (pump == 6)
            KELTOSIM(KeltoSim_EndHost)();
    };
    // Declared outside the throwing call, so the root survives the exception and has to be reset
    // before the references are counted. The fixture's application is still there at that point,
    // hence one expected reference and not zero.
    auto kelto = MakeRootObject(&application, &document, &root);
    EXPECT_THROW(ExportObject(context, kelto.get()), std::exception);
    kelto.reset();
    EXPECT_EQ(KELTOSIM(KeltoSim_OutstandingReferences)(), 1) << KELTOSIM(KeltoSim_OutstandingReport)();
}

} // namespace
