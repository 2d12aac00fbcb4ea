/*
 * Maps a press of Run to the next state and an action for the page: the main state branches on the
 * gathered facts, the list states lead on to the pick state, and states 3 and 4 launch. Enter and
 * Back share the visited stack that Finish clears.
 */
#include "src/loader/run_wizard.h"

WizardAction RunWizard::Forward(const WizardFacts &facts) {
  switch (m_state) {
    case WIZARD_MAIN:
      if (facts.explorer_choice) return facts.collection[0] ? WIZARD_OPEN_EXPLORER : WIZARD_NEED_COLLECTION;
      if (facts.collection[0] || facts.collection[1]) {
        Enter(facts.collection[0] ? WIZARD_LIST_A : WIZARD_LIST_B);
        return WIZARD_SHOW_LIST;
      }
      if (facts.internal) {
        Enter(WIZARD_ENGINE);
        return WIZARD_RUN_PICK;
      }
      if (facts.snapshot_a && !facts.snapshots_supported) return WIZARD_SNAPSHOT_REFUSED;
      Enter(WIZARD_PICK);
      return WIZARD_RUN_PICK;
    case WIZARD_LIST_A:
      if (facts.collection[1]) {
        Enter(WIZARD_LIST_B);
        return WIZARD_SHOW_LIST;
      }
      Enter(WIZARD_PICK);
      return WIZARD_RUN_PICK;
    case WIZARD_LIST_B:
      Enter(WIZARD_PICK);
      return WIZARD_RUN_PICK;
    default:
      // The pick and engine states stay put here; the page calls Finish after launching.
      return WIZARD_LAUNCH;
  }
}

void RunWizard::Enter(int state) {
  m_visited.push_back(m_state);
  m_state = state;
}

bool RunWizard::Back() {
  if (m_visited.empty()) return false;
  m_state = m_visited.back();
  m_visited.pop_back();
  return true;
}

void RunWizard::Finish() {
  m_state = WIZARD_MAIN;
  m_visited.clear();
}
