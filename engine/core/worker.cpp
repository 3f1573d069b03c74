// The worker thread and the loading transition it draws while the user-interface thread loads.
//
// The worker sleeps on a condition while it has nothing to do. Each pass runs under the worker's
// lock, which SetThread and CloseThread take too: when SetThread returns, no pass is half done, and
// SetThread(3) returns only once the worker has freed the capture, so the user-interface thread
// never draws while the worker still presents. CloseThread waits for the thread to end.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/transition_filter.h"
#include "quorvex.h"
#include "win32/handle.h"
#include "win32/instance.h"

std::atomic<BYTE> g_ThreadRun{0};
std::atomic<int> g_ThreadMode{0};
std::atomic<int> g_ThreadStep{0};
std::atomic<float> g_ThreadStarted{0.0f};

namespace {

// The worker's locks and conditions live as long as the process: a program that ends by exit()
// while the worker still waits (a library that calls exit, as the X library does when the display
// goes) runs the static destructors with the worker asleep on g_wake, and destroying a condition
// that a thread waits on never returns. So they are made once and never destroyed.
struct WorkerSync {
  std::mutex passLock;
  std::condition_variable wake;
  // Calls of the user-interface thread that wait for passLock. The worker runs its passes back to
  // back and a mutex promises no fairness, so between passes it stands aside until every waiting
  // call has had the lock; otherwise SetThread could wait behind any number of passes.
  std::mutex gateLock;
  std::condition_variable gate;
  int waiting = 0;  // guarded by gateLock
};
WorkerSync& g_sync = *new WorkerSync;
std::mutex& g_passLock = g_sync.passLock;
std::condition_variable& g_wake = g_sync.wake;
std::mutex& g_gateLock = g_sync.gateLock;
std::condition_variable& g_gate = g_sync.gate;
int& g_waiting = g_sync.waiting;

// Takes g_passLock for a user-interface call, ahead of the worker's next pass.
std::unique_lock<std::mutex> LockAheadOfWorker() {
  {
    std::lock_guard<std::mutex> gate(g_gateLock);
    ++g_waiting;
  }
  std::unique_lock<std::mutex> lock(g_passLock);
  {
    std::lock_guard<std::mutex> gate(g_gateLock);
    --g_waiting;
  }
  g_gate.notify_all();
  return lock;
}

void StandAsideForWaitingCalls() {
  std::unique_lock<std::mutex> gate(g_gateLock);
  g_gate.wait(gate, [] { return g_waiting == 0; });
}
bool g_captureHeld = false;  // the capture members were made by the worker (guarded by g_passLock)
std::atomic<DWORD> g_nextThreadId{1};

bool Transition(int mode) { return mode == 1 || mode == 2; }

class WorkerThread : public qv::KernelObject {
 public:
  explicit WorkerThread(QUORVEX* engine) : thread_([engine] {
    // Below normal: a little nicer than the user-interface thread (per thread on Linux).
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 2);
    QUORVEX::RunThread3(engine);
    qv::EndThreadGraphics();
  }) {}
  ~WorkerThread() override {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace

QUORVEX::WorkerGuard::~WorkerGuard() {
  if (engine && engine->m_ThreadHandle) engine->CloseThread();
}

void QUORVEX::InitThread() {
  if (m_ThreadHandle) CloseThread();  // one worker at a time
  {
    std::unique_lock<std::mutex> lock = LockAheadOfWorker();
    g_ThreadRun = 1;
    g_ThreadStarted = 0.0f;
    g_ThreadStep = 0;
    g_ThreadMode = 0;
  }
  m_ThreadHandle = qv::RegisterHandle(new WorkerThread(this));
  m_ThreadId = g_nextThreadId.fetch_add(1);
}

void QUORVEX::CloseThread() {
  m_ThreadId = 0;
  {
    std::unique_lock<std::mutex> lock = LockAheadOfWorker();
    g_ThreadRun = 0;
    g_ThreadStarted = 0.0f;
    g_ThreadMode = 0;
    g_ThreadStep = 0;
  }
  g_wake.notify_all();
  if (m_ThreadHandle) {
    CloseHandle(m_ThreadHandle);  // waits for the worker to leave its loop
    m_ThreadHandle = nullptr;
  }
  std::lock_guard<std::mutex> lock(g_passLock);
  if (g_captureHeld) {
    CloseRenderToTexture();
    g_captureHeld = false;
  }
}

void QUORVEX::SetThread(int mode) {
  std::unique_lock<std::mutex> lock = LockAheadOfWorker();
  // The worker draws with the device's GL context: this thread lets go of it, and the device
  // takes it back on its next call here once the worker has let go at the end of its pass.
  if (m_ThreadHandle) qv::ReleaseCurrentGLContext();
  g_ThreadMode = mode;
  g_ThreadStarted = 0.0f;
  g_wake.notify_all();
  if (mode == 3 && g_ThreadRun == 1 && m_ThreadHandle) {
    g_wake.wait(lock, [] { return g_ThreadMode != 3 || g_ThreadRun != 1; });
  }
}

DWORD QUORVEX::RunThread3(void* object) {
  auto* engine = static_cast<QUORVEX*>(object);
  if (g_ThreadRun != 1 || !engine) return 0;
  std::unique_lock<std::mutex> lock(g_passLock);
  while (g_ThreadRun == 1) {
    // Idle until there is a pass to run: a transition to start, a capture to draw, or one to free.
    g_wake.wait(lock, [engine] {
      const int mode = g_ThreadMode;
      if (g_ThreadRun != 1 || mode == 3) return true;
      return Transition(mode) && (g_ThreadStarted == 0.0f || engine->m_WorkSurface != nullptr);
    });
    if (g_ThreadRun != 1) break;
    const int mode = g_ThreadMode;
    if (Transition(mode) && g_ThreadStarted == 0.0f) {
      g_ThreadStarted = 1.0f;
      g_ThreadStep = 0;
      if (mode == 1) WriteEngineLog("[ Run Mul Thread ]");
      // A failed capture leaves nothing to draw: the worker waits for the next mode.
      g_captureHeld = engine->CreateRenderToTexture();
    } else if (Transition(mode)) {
      g_ThreadStep = g_ThreadStep + 1;
      engine->RenderToTexture(g_ThreadStep);
      engine->Flip();
    } else if (mode == 3) {
      engine->CloseRenderToTexture();
      g_captureHeld = false;
      g_ThreadMode = 0;
      g_ThreadStarted = 0.0f;
      g_ThreadStep = 0;
      g_wake.notify_all();
    }
    // Between passes the lock is free for SetThread and CloseThread, and the GL context for the
    // user-interface thread.
    qv::ReleaseCurrentGLContext();
    lock.unlock();
    StandAsideForWaitingCalls();
    lock.lock();
  }
  return 0;
}

// Exported and never started: in mode 1 it stepped a fog end that was then not used.
DWORD QUORVEX::RunThread2(void* object) {
  auto* engine = static_cast<QUORVEX*>(object);
  while (g_ThreadRun == 1 && engine) {
    std::unique_lock<std::mutex> lock(g_passLock);
    g_wake.wait(lock, [] { return g_ThreadRun != 1 || g_ThreadMode == 1 || g_ThreadMode == 3; });
    if (g_ThreadRun != 1) break;
    if (g_ThreadMode == 1) {
      if (g_ThreadStarted == 0.0f) g_ThreadStep = 0;
      g_ThreadStarted = g_ThreadStarted + 10.0f;
      DWORD fogEnable = 0;
      if (engine->m_Device) engine->m_Device->GetRenderState(D3DRS_FOGENABLE, &fogEnable);
      float end = engine->m_FogEnd * 5.0f - g_ThreadStarted;
      if (end < 0.0f) end = 0.0f;
      (void)end;  // the fog is off in this mode: nothing shows it
      if (engine->m_Device) engine->m_Device->SetRenderState(D3DRS_FOGENABLE, fogEnable);
    } else if (g_ThreadMode == 3) {
      g_ThreadStarted = 0.0f;
      g_ThreadMode = 0;
      g_wake.notify_all();
    }
  }
  return 0;
}

DWORD QUORVEX::RunThread(void*) { return 0; }

bool QUORVEX::CreateRenderToTexture() {
  CloseRenderToTexture();
  if (!m_Device) return false;
  if (FAILED(m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &m_BackSurface)) || !m_BackSurface) {
    m_BackSurface = nullptr;
    return false;
  }
  D3DSURFACE_DESC desc{};
  m_BackSurface->GetDesc(&desc);
  if (FAILED(m_Device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &m_WorkSurface)) ||
      !m_WorkSurface) {
    m_WorkSurface = nullptr;
    m_BackSurface->Release();
    m_BackSurface = nullptr;
    return false;
  }
  m_WorkBuffer = new BYTE[static_cast<size_t>(desc.Width) * desc.Height * 3]();
  RECT rect{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
  POINT origin{0, 0};
  if (FAILED(m_Device->CopyRects(m_BackSurface, &rect, 1, m_WorkSurface, &origin))) {
    CloseRenderToTexture();
    return false;
  }
  return true;
}

void QUORVEX::CloseRenderToTexture() {
  if (m_BackSurface) {
    m_BackSurface->Release();
    m_BackSurface = nullptr;
  }
  if (m_WorkSurface) {
    m_WorkSurface->Release();
    m_WorkSurface = nullptr;
  }
  delete[] m_WorkBuffer;
  m_WorkBuffer = nullptr;
}

void QUORVEX::RenderToTexture(int step) {
  if (!Transition(g_ThreadMode)) return;
  // Without a capture there is nothing to filter or copy back.
  if (!m_Device || !m_WorkSurface || !m_BackSurface || !m_WorkBuffer) return;
  D3DSURFACE_DESC desc{};
  m_WorkSurface->GetDesc(&desc);
  D3DLOCKED_RECT locked{};
  if (FAILED(m_WorkSurface->LockRect(&locked, nullptr, 0))) return;
  qvcore::TransitionPixels pixels = qvcore::TransitionPixels::kOther;
  if (desc.Format == D3DFMT_R8G8B8) pixels = qvcore::TransitionPixels::kRgb24;
  if (desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8) pixels = qvcore::TransitionPixels::kRgb32;
  const int bytes = pixels == qvcore::TransitionPixels::kRgb24 ? 3 : 4;
  const int pitch = locked.Pitch != 0 ? locked.Pitch : static_cast<int>(desc.Width) * bytes;
  qvcore::TransitionPass(static_cast<uint8_t*>(locked.pBits), pitch, static_cast<int>(desc.Width),
                         static_cast<int>(desc.Height), pixels, step, m_WorkBuffer);
  m_WorkSurface->UnlockRect();
  RECT rect{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
  POINT origin{0, 0};
  m_Device->CopyRects(m_WorkSurface, &rect, 1, m_BackSurface, &origin);
}

int QUORVEX::IsLoadingTexture(char*) { return -1; }
int QUORVEX::CreateLoadingTexture(char*) { return -1; }
int QUORVEX::CreateLoadingTexture(char*, char*, char*) { return -1; }
int QUORVEX::GetFreeLoadingIndex() { return -1; }
int QUORVEX::GetFreeLoadingMesh() { return -1; }
int QUORVEX::GetFreeLoadingTexture() { return -1; }
int QUORVEX::GetFreeLoadingVB() { return -1; }
int QUORVEX::CreateLoadingVertex(QUORVEXOBJ_V20*, int, int) { return -1; }
void QUORVEX::CloseLoadingTexture(int) {}
void QUORVEX::SetLoadingTexture(int, int) {}

bool QUORVEX::CreateLoadingMesh(QUORVEXOBJ_V20* model, int mode) {
  if (!model) return true;
  for (int c = 0; model->children && c < model->childCount; ++c) {
    CHILD_V20& child = model->children[c];
    child.meshIndex = -1;
    if ((child.vertexCount > 0 || child.renderVertexCount > 0) && child.faceCount > 0) {
      SetTextureFormat(21);  // A8R8G8B8, outside the 0 to 6 table: textures load as A8R8G8B8
      child.meshIndex = CreateLoadingVertex(model, c, mode);
    }
  }
  model->stepTime = ControlTimer(TIMER_GETAPPTIME);
  return true;
}
