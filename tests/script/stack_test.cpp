// Deep nesting on host threads with small stacks ends with the nesting error,
// never with a stack overflow: the bound follows the calling thread's stack.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include "script_test_util.h"

namespace corvina::script {
namespace {

using test::U8;

#ifdef _WIN32
DWORD WINAPI ThreadMain(LPVOID P) {
  (*static_cast<const std::function<void()>*>(P))();
  return 0;
}
#else
void* ThreadMain(void* P) {
  (*static_cast<const std::function<void()>*>(P))();
  return nullptr;
}
#endif

// Runs F on a new thread whose stack is Bytes long, as a host creates its
// worker threads, and waits for it. False when no such thread could be made.
bool RunOnStack(size_t Bytes, const std::function<void()>& F) {
  void* Arg = const_cast<std::function<void()>*>(&F);
#ifdef _WIN32
  HANDLE T = CreateThread(nullptr, Bytes, ThreadMain, Arg, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (T == nullptr) return false;
  WaitForSingleObject(T, INFINITE);
  CloseHandle(T);
  return true;
#else
  pthread_attr_t A;
  if (pthread_attr_init(&A) != 0) return false;
  pthread_t T;
  bool Made = pthread_attr_setstacksize(&A, Bytes) == 0 && pthread_create(&T, &A, ThreadMain, Arg) == 0;
  pthread_attr_destroy(&A);
  if (Made) pthread_join(T, nullptr);
  return Made;
#endif
}

std::u16string Repeat(std::u16string_view S, int N) {
  std::u16string R;
  for (int I = 0; I < N; ++I) R += S;
  return R;
}

TEST(ScriptStack, DeepNestingOnSmallThreadStacksIsAnError) {
  const int Deep = 8000;
  struct { const char* What; std::u16string Script; } Cases[] = {
      {"function recursion", u"FUNCTION F(N); RESULT := F(N + 1); X := F(1)"},
      {"procedure recursion", u"PROCEDURE P(); BEGIN P() END; P()"},
      {"parentheses", u"X := " + Repeat(u"(", Deep) + u"1" + Repeat(u")", Deep)},
      {"arguments", u"X := " + Repeat(u"ID(", Deep) + u"1" + Repeat(u")", Deep)},
      {"blocks", Repeat(u"BEGIN ", Deep) + u"X := 1" + Repeat(u" END", Deep)},
  };
  for (size_t Kb : {256, 512, 1024, 8192}) {
    for (const auto& Case : Cases) {
      SCOPED_TRACE(std::to_string(Kb) + " KB stack, " + Case.What);
      int32_t Code = -1;
      std::string Msg;
      bool After = false;
      ASSERT_TRUE(RunOnStack(Kb * 1024, [&] {
        TPasCalc Calc;
        // The nesting bound is under test: a slow or busy machine must not meet the clock first.
        Calc.Limits.MaxMilliseconds = 0;
        Calc.Limits.ThreadStack = &test::ThreadStack;
    Calc.Limits.ThreadStack = &test::ThreadStack;
        Calc.SetFunction(u"ID", [](TPasCalc&, TVarList& P, TVar& R) {
          R.Value = P[0].Value;
          return true;
        });
        Calc.Execute(Case.Script);
        Code = Calc.ErrCode;
        Msg = U8(Calc.ErrMsg);
        TVar Out;
        After = test::RunScript(Calc, u"Output := 'after'", Out) && Out.Value.ToText() == u"after";
      }));
      EXPECT_EQ(Code, NestingErrorCode);
      EXPECT_EQ(Msg, U8(NestingErrorMsg));
      EXPECT_TRUE(After);
    }
  }
}

// What fits in the stack still runs: a small stack lowers the bound, it does
// not refuse ordinary scripts.
TEST(ScriptStack, ModestDepthsRunOnSmallThreadStacks) {
  for (size_t Kb : {256, 512, 1024, 8192}) {
    SCOPED_TRACE(std::to_string(Kb) + " KB stack");
    bool Ok = false;
    std::string Msg;
    TValue Sum;
    ASSERT_TRUE(RunOnStack(Kb * 1024, [&] {
      TPasCalc Calc;
      Calc.Limits.ThreadStack = &test::ThreadStack;
      TVar Out;
      Ok = test::RunScript(
          Calc,
          u"FUNCTION SUM(N); IF N = 0 THEN RESULT := 0 ELSE RESULT := N + SUM(N - 1); "
          u"Output := SUM(20) + " + Repeat(u"(", 20) + u"1" + Repeat(u")", 20),
          Out);
      Msg = U8(Calc.ErrMsg);
      Sum = Out.Value;
    }));
    EXPECT_TRUE(Ok) << Msg;
    EXPECT_EQ(Sum, TValue::Integer(211));
  }
}

}  // namespace
}  // namespace corvina::script
