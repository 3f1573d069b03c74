// Cost of the scene bracket and of state changes on the device: the engine opens and closes a
// scene around every draw routine, hundreds of times per frame.
#include <benchmark/benchmark.h>

#include "d3d8/backend.h"
#include "d3d8/d3d8.h"

namespace {

IDirect3DDevice8* MakeDevice(qv::DeviceBackend backend, IDirect3D8** d3d) {
  qv::SetDeviceBackend(backend);
  *d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!*d3d) return nullptr;
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 64;
  pp.BackBufferHeight = 64;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.Windowed = TRUE;
  IDirect3DDevice8* dev = nullptr;
  (*d3d)->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev);
  return dev;
}

void BM_SceneBracketGl(benchmark::State& state) {
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = MakeDevice(qv::DeviceBackend::OpenGL, &d3d);
  if (!dev) {
    state.SkipWithError("no GL device");
    return;
  }
  for (auto _ : state) {
    dev->BeginScene();
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->EndScene();
  }
  dev->Release();
  d3d->Release();
}
BENCHMARK(BM_SceneBracketGl);

}  // namespace

BENCHMARK_MAIN();
