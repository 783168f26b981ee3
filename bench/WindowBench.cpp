// polyvet-bench-window: the time from a click on Check to the report on
// screen. Creates the main window (offscreen unless a platform is named by
// QT_QPA_PLATFORM), names both catalogues, clicks Check, and stops the clock
// once the pane holds the whole report and has been painted. Prints one line
// of JSON with the median over the runs.
//
// With --copy, then selects the whole report (Ctrl+A) and copies it
// (Ctrl+C), each timed until the window has handled what followed from it,
// and gives the peak memory that each took above what showing the report
// took (the process's peak is reset once the report is shown), beside the
// report's size in UTF-8. Under X11 (QT_QPA_PLATFORM=xcb) selecting also
// sets the X11 selection.
//
//   polyvet-bench-window [--runs N] [--copy] ORIGINAL TRANSLATED

#include "KivFilenameEdit_U.h"
#include "Main_F.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The process's peak resident size (VmHWM), in kB.
long peakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Starts the peak anew from the size now.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

bool reportComplete(const QPlainTextEdit& pane)
{
    const QString last = pane.document()->lastBlock().text();
    const QString beforeLast = pane.document()->lastBlock().previous().text();
    return last.isEmpty()
        ? beforeLast.startsWith(QStringLiteral("Check found")) || beforeLast.startsWith(QStringLiteral("Found "))
        : last.startsWith(QStringLiteral("Check found")) || last.startsWith(QStringLiteral("Found "));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int runs = 5;
    bool copy = false;
    std::vector<QString> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--copy")
            copy = true;
        else
            files.push_back(QString::fromLocal8Bit(argv[i]));
    }
    if (files.size() != 2) {
        std::cerr << "usage: polyvet-bench-window [--runs N] [--copy] ORIGINAL TRANSLATED\n";
        return 2;
    }

    QApplication application(argc, argv);
    SetupApplication();
    TMain window;
    window.show();
    QApplication::processEvents();
    window.feOriginal->SetFilename(files[0]);
    window.feTranslated->SetFilename(files[1]);

    using TClock = std::chrono::steady_clock;
    std::vector<double> clicked, shown;
    int lines = 0;
    for (int r = 0; r < runs; ++r) {
        window.reReport->clear();
        QApplication::processEvents();
        const auto start = TClock::now();
        window.pbCheck->click();
        const auto afterClick = TClock::now();
        // What the user sees: the pane scrolled as the run left it, laid
        // out and painted.
        QApplication::processEvents();
        window.reReport->viewport()->repaint();
        const auto painted = TClock::now();
        if (!reportComplete(*window.reReport)) {
            std::cerr << "polyvet-bench-window: the pane does not hold a whole report\n";
            return 1;
        }
        lines = window.reReport->document()->blockCount();
        clicked.push_back(std::chrono::duration<double, std::milli>(afterClick - start).count());
        shown.push_back(std::chrono::duration<double, std::milli>(painted - start).count());
    }
    std::cout << "{\"click_ms\": " << median(clicked) << ", \"shown_ms\": " << median(shown)
              << ", \"pane_lines\": " << lines;
    if (copy) {
        const auto timed = [&](Qt::Key key) {
            resetPeak();
            const long before = peakKb();
            const auto start = TClock::now();
            QTest::keyClick(window.reReport, key, Qt::ControlModifier);
            QApplication::processEvents();
            window.reReport->viewport()->repaint();
            const double ms = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
            return std::pair(ms, peakKb() - before);
        };
        window.reReport->setFocus();
        const auto [selectMs, selectKb] = timed(Qt::Key_A);
        const auto [copyMs, copyKb] = timed(Qt::Key_C);
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        const long reportKb = copied ? static_cast<long>(copied->data(QStringLiteral("text/plain")).size() >> 10) : -1;
        std::cout << ", \"select_all_ms\": " << selectMs << ", \"select_all_peak_kb\": " << selectKb
                  << ", \"copy_ms\": " << copyMs << ", \"copy_peak_kb\": " << copyKb << ", \"report_kb\": " << reportKb
                  << ", \"copied_formats\": " << (copied ? copied->formats().size() : 0);
    }
    std::cout << "}\n";
    return 0;
}
