// The plug-in's run-time state and its interpreter: variables, the function list,
// the conditional state, script lines and the glue to the expression evaluator.
#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "oncue/eparser.h"
#include "oncue/messages.h"
#include "oncue/records.h"
#include "oncue/system_api.h"

namespace oncue {

struct TScriptLine {
  std::int32_t Number = 0;
  std::u16string Text;
};

struct TScript {
  std::vector<TScriptLine> onInit;
  std::vector<TScriptLine> onFinish;
};

enum class TVarType { vtNormal = 0, vtConstant = 1, vtMacro = 2 };

struct TVariable {
  TVarType VarType = TVarType::vtNormal;
  std::u16string VarName;
  std::u16string VarValue;
  TVarFunc VarFunc = nullptr;
};

class TEngine;
// A command procedure receives the argument text of its line and splits it itself.
using TCommandProc = void (*)(TEngine& engine, std::u16string args);

struct TUserFuncList {
  std::u16string Func;
  TCommandProc Proc = nullptr;                                         // command procedure (Plugin false)
  TRecordFunc Record = nullptr;                                        // record call (Plugin true)
  std::int32_t (*BuiltinRecord)(TEngine&, TPluginCallRec*) = nullptr;  // built-in record call
  std::int32_t Flags = 0;
  bool Plugin = false;
  std::u16string Value;
  bool IsFlagSet(std::int32_t flag) const { return (Flags & flag) == flag; }
};

inline constexpr std::int32_t kFlagValue = 1;
inline constexpr std::int32_t kFlagBool = 2;
inline constexpr char16_t kReturnVar[] = u"InternalTempVarForReturnValue";

struct TConditionalState {
  bool InIf = false;
  bool BranchTaken = false;
  bool Active = false;
};

struct TCommonPaths {
  std::u16string PluginPath, ScriptFile, LangFile, IncFile;
};

struct TCommonInfo {
  std::uintptr_t VXWnd = 0;
  std::u16string OSArch = u"64";
  std::int32_t IsAdmin = 0;
};

struct TValueList {
  std::u16string CommandStr;
  std::int32_t CommandVal = 0;
};

struct TExecHandle {
  std::uint32_t Process = 0;
  bool Tree = false;
  bool CloseWin = false;
  std::uint32_t Timeout = 1000;
};

struct TTempFont {
  std::u16string FontName;
  std::uint32_t FontFlag = 0;
};

struct TStringPair {
  std::u16string Str1, Str2;
};

enum class TLineResult { Continue, Stop };

class TEngine {
 public:
  explicit TEngine(TSystemApi& sys);
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;

  // Variables.
  std::u16string GetVar(const std::u16string& name, bool& found);
  std::u16string GetVar(const std::u16string& name);
  const TVariable* FindVariable(const std::u16string& name) const;
  std::u16string VariableValue(const TVariable& v) const;
  void SetVar(const std::u16string& name, const std::u16string& value, TVarType kind);
  void DefineMacro(const std::u16string& name, TVarFunc func);
  std::u16string Expand(const std::u16string& text);

  // Arguments: NextArg with this engine's reports and expression evaluation.
  std::u16string NextArg(std::u16string& s);
  bool EvaluateArg(const std::u16string& expr, std::u16string& result);
  // Throws TParserException; nested evaluations (commands called from expressions)
  // each get their own evaluator state but share the outermost one's budget.
  std::u16string EvaluateExpression(const std::u16string& expr);
  // The deepest nesting any evaluation reached so far (for tests and fuzzing).
  int PeakNesting() const { return std::max(peakNesting_, budget_.peak); }
  void ReportParserError(const TParserException& e) const;

  // Functions.
  void RegisterFunction(const std::u16string& name, TCommandProc proc, TRecordFunc record, std::int32_t flags,
                        bool plugin);
  TUserFuncList* FindFunction(const std::u16string& name);
  void CallAsStatement(TUserFuncList& entry, std::u16string args);
  std::u16string CallAsCondition(TUserFuncList& entry, const std::u16string& args);
  std::u16string CallRecord(TUserFuncList& entry, const std::u16string& params);

  // Script.
  // Fills `script` from the file's text and applies pragmas; true when the
  // script allows running in a subprocess host.
  bool LoadScriptText(const std::u16string& text);
  bool LoadScript(const std::u16string& path);
  std::u16string ReadTextFile(const std::u16string& path);
  void Language(const std::u16string& section);
  void RunLines(const std::vector<TScriptLine>& lines);
  TLineResult ExecuteLine(const std::u16string& text);

  TSystemApi& sys;
  TMessages messages;
  TFEParser parser;
  TScript script;
  TConditionalState cond;
  bool allowWriteEnv = false;
  TCommonPaths paths;
  TCommonInfo info;
  std::vector<TValueList> commandTable;
  std::deque<TVariable> variables;      // deque: entries keep their address while others are added
  std::deque<TUserFuncList> functions;  // extensions may register while an entry runs
  std::vector<std::uintptr_t> libraries;
  std::vector<TTempFont> fonts;
  std::vector<TExecHandle> processes;
  std::vector<TStringPair> lngTable;
  std::u16string lngFile;
  TCallbackFunc callback = nullptr;  // handed to extension libraries

 private:
  bool Condition(const std::u16string& rest);
  bool FunctionCondition(std::u16string c, bool negated, bool& handled);
  TLineResult ConditionResult(const std::u16string& rest);
  bool ExecuteFunc(const std::u16string& name, std::vector<TPRes>& params, int last, TPRes& res);
  TNestingBudget budget_;  // of the evaluation in progress; fresh for each outermost one
  int peakNesting_ = 0;
};

}  // namespace oncue
