// Key stepping of animated and static models.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "quorvex.h"

namespace {

// Advances the current key of a model by the time passed up to the last flip. With an action
// table, StepAnimation brings the action indices into range, turns the shown heading towards its
// target, then moves the key inside the current action or waits out a switch to the next. The step
// time moves on only when a key is due, so the time of short frames adds up. The end test and the
// matrix lookup read the action range stored by that step.
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

void WrapOnce(float& angle) {
  if (angle < 0.0f) {
    angle += kTwoPi;
  } else if (angle > kTwoPi) {
    angle -= kTwoPi;
  }
}

bool Loaded(const QUORVEXANI_V20* ani) {
  return ani && ani->model && ani->model->materialCount >= 1;
}

// True when the action table can be used: at least one action and its tables present.
bool HasActions(const QUORVEXANI_V20* ani) {
  return ani->actionCount >= 1 && ani->actionKeys && ani->actionRates;
}

// The indices are bytes, hence the cap of 255. HasActions must hold first: with an action count of
// 0, last would be -1.
void ClampActions(QUORVEXANI_V20* ani) {
  const int last = std::min(ani->actionCount - 1, 255);
  if (ani->curAction > last) ani->curAction = static_cast<BYTE>(last);
  if (ani->playAction > last) ani->playAction = static_cast<BYTE>(last);
  if (ani->nextAction > last) ani->nextAction = static_cast<BYTE>(last);
}

int ActionStart(const QUORVEXANI_V20* ani, int action) {
  int start = 0;
  for (int i = 0; i < action && i < ani->actionCount; ++i) start += ani->actionKeys[i];
  return start;
}

// The key range of an action, kept inside the model's keys so that a table that promises more
// keys than the model has never leads the key past them.
void ActionRange(const QUORVEXANI_V20* ani, int action, int* start, int* end) {
  *start = ActionStart(ani, action);
  *end = *start + ani->actionKeys[action];
  // With a key table of 10, 15, 20 and a model of 30 keys, action 2 runs from 25 to 45 and is cut
  // to 25 to 30. The end is exclusive.
  const int keyCount = ani->model->keyCount;
  if (keyCount > 0) {
    *end = std::min(*end, keyCount);
    *start = std::min(*start, std::max(*end - 1, 0));
  }
}

}  // namespace

// Shared by NextAniKey(ani) and NextAniKeyEnd(ani); returns true when the end form reached the
// end of its action.
bool QUORVEX::StepAnimation(QUORVEXANI_V20* ani, bool stopAtEnd) {
  QUORVEXOBJ_V20* model = ani->model;
  ClampActions(ani);
  const float flipTime = std::atomic_ref<float>(m_FlipTime).load();
  const BYTE steps = FPStoTimeKey(flipTime, ani->stepTime,
                                  static_cast<float>(ani->actionRates[ani->curAction]));

  WrapOnce(ani->targetHeading);
  WrapOnce(ani->heading);
  if (ani->targetHeading != ani->heading) {
    if (ani->turnProgress < 1.0f) {
      // The looping form turns only when a key is due, the end form on each call, so there the
      // turn's speed follows the call rate.
      if (stopAtEnd || steps > 0) ani->turnProgress += 0.1f;
      const float d = ani->targetHeading - ani->heading;
      if (std::fabs(d) < kPi) {
        ani->shownHeading = ani->heading + d * ani->turnProgress;
      } else if (ani->targetHeading < ani->heading) {
        // The short way round crosses zero: from 6.0 to 0.2, d is -5.8, so the heading grows by
        // 0.483 times the progress and WrapOnce below brings it back under a full turn.
        ani->shownHeading = ani->heading + (kTwoPi - std::fabs(d)) * ani->turnProgress;
      } else {
        ani->shownHeading = ani->heading - (kTwoPi - std::fabs(d)) * ani->turnProgress;
      }
    } else {
      ani->heading = ani->shownHeading = ani->targetHeading;
      ani->turnProgress = 0.0f;
    }
    WrapOnce(ani->shownHeading);
  }

  const bool held = m_AniHold[0] && m_AniHold[1];
  int start;
  int end;
  auto advance = [&](int from) {
    int key = from + steps;
    // A key left below the action, such as the 0 set by a held switch, is pulled up to the start.
    if (key < start) key = start;
    if (!stopAtEnd) {
      // For a range of 10 to 20, key 17 plus 2 steps reaches 19 and goes back to 10; the overshoot
      // is dropped.
      if (key >= end - 1) key = start;
      model->curKey = key;
      return false;
    }
    // The end form rests three keys before the end, on 17 for a range of 10 to 20.
    if (key >= end - 3) {
      model->curKey = std::max(end - 3, start);
      return true;
    }
    model->curKey = key;
    return false;
  };

  if (ani->playAction == ani->nextAction) {
    ActionRange(ani, ani->curAction, &start, &end);
    ani->actionStart = static_cast<WORD>(start);
    ani->actionEnd = static_cast<WORD>(end);
    if (steps == 0) return false;
    // The time moves on before the hold test, so that releasing the hold does not jump over the
    // keys of the pause.
    ani->stepTime = flipTime;
    if (held) return false;
    return advance(model->curKey);
  }

  int nextStart;
  int nextEnd;
  ActionRange(ani, ani->nextAction, &nextStart, &nextEnd);
  ani->blendToKey = static_cast<WORD>(nextStart);
  ani->blendFromKey = static_cast<WORD>(std::max(model->curKey, 0));
  if (steps == 0) return false;
  ani->stepTime = flipTime;
  if (held) {
    model->curKey = 0;
    ani->playAction = ani->curAction = ani->nextAction;
    return false;
  }
  ++ani->switchDelay;
  // The old key stands still for four due steps; the fifth makes the switch and moves on from the
  // new start in the same call.
  if (ani->switchDelay <= 4) return false;
  ani->switchDelay = 0;
  ani->playAction = ani->curAction = ani->nextAction;
  model->curKey = ani->blendToKey;
  ani->speed = 0.0f;
  ani->gameWords[0] = 0;
  start = nextStart;
  end = nextEnd;
  ani->actionStart = static_cast<WORD>(start);
  ani->actionEnd = static_cast<WORD>(end);
  return advance(model->curKey);
}

int QUORVEX::NextAniKey(QUORVEXANI_V20* ani) {
  if (!Loaded(ani)) return 0;
  if (!HasActions(ani)) return ani->model->curKey;
  StepAnimation(ani, false);
  return ani->model->curKey;
}

bool QUORVEX::NextAniKeyEnd(QUORVEXANI_V20* ani) {
  // A model that cannot be stepped counts as finished, so a caller waiting for the end is not kept
  // waiting.
  if (!Loaded(ani) || !HasActions(ani)) return true;
  return StepAnimation(ani, true);
}

bool QUORVEX::NextAniKey(QUORVEXOBJ_V20* model) {
  if (!model || model->materialCount < 1) return true;
  const float flipTime = std::atomic_ref<float>(m_FlipTime).load();
  const BYTE steps = FPStoTimeKey(flipTime, model->stepTime,
                                  static_cast<float>(model->keysPerSecond));
  if (steps == 0) return false;
  model->stepTime = flipTime;
  if (m_AniHold[0] && m_AniHold[1]) return false;
  model->curKey += steps;
  if (model->curKey >= model->keyCount - model->startKey) {
    model->curKey = model->startKey;
    return true;
  }
  return false;
}

bool QUORVEX::IfAniKeyEnd(QUORVEXANI_V20* ani, int keys) {
  if (!Loaded(ani)) return true;
  // With an action end of 20 and keys 3 this is true from key 16 on.
  return ani->model->curKey >= std::max(static_cast<int>(ani->actionEnd) - keys, 0) - 1;
}

int QUORVEX::GetAniStartKey(QUORVEXANI_V20* ani) {
  if (!ani || !HasActions(ani)) return 0;
  ClampActions(ani);
  return ActionStart(ani, ani->curAction);
}

int QUORVEX::GetAniEndKey(QUORVEXANI_V20* ani) {
  if (!ani) return 0;
  if (!HasActions(ani)) return ani->model ? ani->model->keyCount : 0;
  ClampActions(ani);
  return ActionStart(ani, ani->curAction) + ani->actionKeys[ani->curAction];
}

D3DXMATRIX QUORVEX::GetAniKeyMat(QUORVEXANI_V20* ani, int child, int offset) {
  D3DXMATRIX result;
  D3DXMatrixIdentity(&result);
  if (!ani || !ani->model) return result;
  const QUORVEXOBJ_V20* model = ani->model;
  if (child < 0 || child >= model->childCount || !model->children) return result;
  const CHILD_V20& c = model->children[child];
  if (!c.matrices) return result;
  // A child keeps one matrix, or one per key of the model.
  const int count = c.matrixMode == 0 ? 1 : std::max(model->keyCount, 1);
  auto at = [&](int key) -> const D3DMATRIX& {
    return c.matrices[std::clamp(key, 0, count - 1)];
  };
  int k = model->curKey + offset;
  if (k < ani->actionStart) k = ani->actionStart;
  if (k > ani->actionEnd - 1) k = ani->actionEnd - 1;
  static_cast<D3DMATRIX&>(result) = at(k);
  // The rotation comes from key k itself, the position from a blend between keys that are
  // multiples of 3: key 17 lies two thirds of the way from 15 to 18. At the end of the action the
  // blend runs towards its start keys.
  const int j = k / 3;
  const float t = static_cast<float>(k % 3) * 0.33333334f;
  const int s3 = ani->actionStart / 3;
  const int e3 = ani->actionEnd / 3;
  const int j0 = j < e3 ? j : s3;
  const int j1 = j0 + 1 < e3 ? j0 + 1 : s3;
  const D3DMATRIX& m0 = at(3 * j0);
  const D3DMATRIX& m1 = at(3 * j1);
  result._41 = m0._41 + (m1._41 - m0._41) * t;
  result._42 = m0._42 + (m1._42 - m0._42) * t;
  result._43 = m0._43 + (m1._43 - m0._43) * t;
  return result;
}
