/*
 * Sets up the chart services for each run: it loads the soft list, deletes temporary files that
 * killed writes left in the current chart folder, then replaces the block and link objects
 * published in the page registry. The window system is X11 when the display is usable, and a null
 * one otherwise.
 */
#include "charting/ui/chart_services.h"

#include "charting/chart_block_file.h"
#include "charting/chart_folder.h"
#include "charting/chart_window_link.h"
#include "charting/soft_list.h"
#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/page_registry.h"
#include "platform/proc_process_finder.h"
#include "platform/x11/x11_window_system.h"

namespace {

struct ChartServices {
  explicit ChartServices(std::unique_ptr<WindowSystem> system)
      : windows(std::move(system)), link(*windows, processes, DefaultSleeper()) {}

  std::unique_ptr<WindowSystem> windows;
  ProcProcessFinder processes;
  // Built from `windows` and `processes`, so it must stay declared after both: members are
  // initialised in declaration order.
  CChartWindowLink link;
  CChartBlockRoads block;
};

// Queued calls may still reach the published objects late in a run, so they stay
// until the next run replaces them.
std::unique_ptr<ChartServices> g_services;

}  // namespace

std::unique_ptr<WindowSystem> MakeChartWindowSystem(const std::string& displayName) {
  if (X11WindowSystem::Usable(displayName)) return std::make_unique<X11WindowSystem>(displayName);
  return std::make_unique<NullWindowSystem>();
}

void InstallChartServices() {
  LoadSoftList();
  const ChartFolder folder = CurrentChartFolder();
  if (const int removed = RemoveStaleChartTemporaryFiles(folder)) {
    AppendDebugLog("removed %d temporary files of killed writes below %s", removed, folder.folder.c_str());
  }
  PageRegistry& registry = PageRegistry::Instance();
  registry.Unpublish(PageSlot::ChartBlock);
  registry.Unpublish(PageSlot::ChartLink);
  // Assigning here destroys the previous run's services, which is why both slots are unpublished
  // first.
  g_services = std::make_unique<ChartServices>(MakeChartWindowSystem());
  registry.Publish<ChartBlock>(PageSlot::ChartBlock, &g_services->block);
  registry.Publish<ChartLink>(PageSlot::ChartLink, &g_services->link);
}
