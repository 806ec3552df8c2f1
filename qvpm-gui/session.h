// The window's work with qvpm, without the window: a queue of qvpm runs (one at a time,
// since qvpm refuses a second instance), what each run's output means, and the model
// rebuilt from the listings after every change.
#pragma once
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qvpm-gui/details_parse.h"
#include "qvpm-gui/model.h"

namespace qvgui {

enum class StepKind { listCatalogue, listInstalled, details, install, remove, refresh };

struct Step {
  StepKind kind = StepKind::listCatalogue;
  std::vector<std::string> ids;  // packages of install, remove and details
};

// qvpm's arguments for a step (without the program itself).
std::vector<std::string> QvpmArguments(const Step& step);

// What a finished run left: a line for the status bar and the log; failed when something
// went wrong (the line then says what).
struct Outcome {
  std::string line;
  bool failed = false;
};

class Session {
 public:
  // Listings of the catalogue and of what is installed, after anything queued before.
  void Reload();
  void Install(std::vector<std::string> ids);
  void Remove(std::vector<std::string> ids);
  void Refresh();
  void ShowDetails(std::string id);

  bool Busy() const { return running_.has_value(); }
  bool HasWaiting() const { return !waiting_.empty(); }
  // The next step to run when none runs; it counts as running until Finish or StartFailed.
  std::optional<Step> Next();
  const std::optional<Step>& Running() const { return running_; }

  Outcome Finish(int exitCode, const std::string& output);
  // qvpm could not be started at all: nothing queued can run either.
  Outcome StartFailed(const std::string& program, const std::string& error);

  const Model& GetModel() const { return model_; }
  bool ModelChanged() { return std::exchange(modelChanged_, false); }
  // The details of the last -pi run, and whose they are.
  const std::optional<Details>& LastDetails() const { return details_; }
  const std::string& DetailsId() const { return detailsId_; }

 private:
  void enqueue(Step step);
  void rebuild();
  Outcome finishListing(const Step& step, int exitCode, const std::string& output);
  Outcome finishChange(const Step& step, int exitCode, const std::string& output);
  void forgetUpdates(const std::string& output);
  Outcome finishRefresh(int exitCode, const std::string& output);
  Outcome finishDetails(const Step& step, int exitCode, const std::string& output);

  std::deque<Step> waiting_;
  std::optional<Step> running_;
  Listing catalogue_;
  Listing installed_;
  std::optional<Dump> dump_;
  Outcome catalogueOutcome_;  // a failed catalogue listing stays the news after the second listing
  Outcome changeFailure_;     // a failed change or refresh stays the news after the listings
  Model model_;
  bool modelChanged_ = false;
  std::optional<Details> details_;
  std::string detailsId_;
};

// The last line of output that is not empty (for an error that qvpm printed last).
std::string LastLine(const std::string& output);

}  // namespace qvgui
