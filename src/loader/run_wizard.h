// The run page's wizard: its states, the stack of visited states that Back returns through, and what pressing
// Run does in each state. The page gathers the facts; the wizard decides and moves.
#pragma once

#include <vector>

enum WizardState {
  WIZARD_MAIN = 0,    // the drives and the emulator
  WIZARD_LIST_A = 1,  // pick a game of drive A's collection
  WIZARD_LIST_B = 2,  // pick a game of drive B's collection
  WIZARD_PICK = 3,    // pick the start command
  WIZARD_ENGINE = 4,  // pick the start command for an engine inside the program
};

// What the page found when Run was pressed in the main state, its drives opened.
struct WizardFacts {
  bool explorer_choice = false;     // the emulator choice is "explorer"
  bool collection[2] = {};          // an enabled drive holds a Kestrom Collection
  bool internal = false;            // the chosen emulator is an engine inside the program
  bool snapshot_a = false;          // enabled drive A holds a snapshot
  bool snapshots_supported = false; // the chosen emulator starts snapshots
};

enum WizardAction {
  WIZARD_OPEN_EXPLORER,      // open the explorer on drive A's collection; stay in the main state
  WIZARD_NEED_COLLECTION,    // the explorer choice without a collection in drive A; stay
  WIZARD_SHOW_LIST,          // show the list of the drive of the new state (1 or 2)
  WIZARD_SNAPSHOT_REFUSED,   // the emulator cannot start drive A's snapshot; stay
  WIZARD_RUN_PICK,           // run the pick step (the state is now 3 or 4)
  WIZARD_LAUNCH,             // launch with the pick panel's command; then Finish
};

class RunWizard {
 public:
  int State() const { return m_state; }
  // True when Back has somewhere to go.
  bool CanGoBack() const { return !m_visited.empty(); }

  // Run in the current state: moves to the next state and says what the page does there.
  WizardAction Forward(const WizardFacts &facts);
  // Moves to `state`, remembering the current one for Back.
  void Enter(int state);
  // The previous state; false (and nothing changes) in the main state with nothing visited.
  bool Back();
  // Back to the main state with nothing to go back to: after a launch, a failure or a new choice.
  void Finish();

 private:
  int m_state = WIZARD_MAIN;
  std::vector<int> m_visited;
};
