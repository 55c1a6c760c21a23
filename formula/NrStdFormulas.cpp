/*
 * Holds a fixed table of indicator formulas as source text and copies one entry at a time into a
 * formula object. A caller walks the indices from 0 up to the count, takes each entry by pointer
 * and passes it to the loader, which resets the target and then fills in the texts, pane kind,
 * parameters and source. Nothing is compiled here, so a mistake in a formula's text shows only
 * when the loaded object is compiled. The table is constant, and the loader writes only to the
 * object it is given.
 */
#include "formula/NrStdFormulas.h"

#include <cstring>

#include "formula/CNrIndex.h"
#include "platform/Gbk.h"

namespace {

// Both values are copied unchanged into the formula's flags, so they have to agree with the pane
// kinds given for NrStdFormula::flags.
constexpr uint32_t kSubPane = 0;
constexpr uint32_t kOverlay = 1;

// Each parameter reads name, minimum, maximum, default, step: MACD's SHORT runs from 2 to 200,
// starts at 12 and moves by 1. The source refers to parameters by these names, so renaming one
// means changing the text too. Statements build on earlier ones, as DEA does on DIF, so their
// order matters. Adjacent literals join into one string, and the CR LF inside each literal is what
// separates the lines. Some texts compute their arguments: in CR the shift M1/2.5+1 is 5 for the
// default M1 of 10, and M2 of 20 gives 9.
const NrStdFormula kStdFormulas[] = {
    {"MA", "均线", kOverlay,
     {{"N1", 1, 300, 5, 1}, {"N2", 1, 300, 10, 1}, {"N3", 1, 300, 20, 1}, {"N4", 1, 300, 60, 1}},
     "MA1:MA(CLOSE,N1);\r\n"
     "MA2:MA(CLOSE,N2);\r\n"
     "MA3:MA(CLOSE,N3);\r\n"
     "MA4:MA(CLOSE,N4);"},
    {"EXPMA", "指数平均线", kOverlay,
     {{"P1", 1, 300, 12, 1}, {"P2", 1, 300, 50, 1}},
     "EXP1:EMA(CLOSE,P1);\r\n"
     "EXP2:EMA(CLOSE,P2);"},
    {"BOLL", "布林线", kOverlay,
     {{"N", 5, 300, 20, 1}, {"P", 1, 10, 2, 1}},
     "{中轨为N周期均线，上下轨相距P倍标准差}\r\n"
     "MID:MA(CLOSE,N);\r\n"
     "UPPER:MID+P*STD(CLOSE,N);\r\n"
     "LOWER:MID-P*STD(CLOSE,N);"},
    {"MACD", "平滑异同移动平均线", kSubPane,
     {{"SHORT", 2, 200, 12, 1}, {"LONG", 2, 200, 26, 1}, {"MID", 2, 200, 9, 1}},
     "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\n"
     "DEA:EMA(DIF,MID);\r\n"
     "MACD:(DIF-DEA)*2,COLORSTICK;"},
    {"KDJ", "随机指标", kSubPane,
     {{"N", 1, 100, 9, 1}, {"M1", 2, 40, 3, 1}, {"M2", 2, 40, 3, 1}},
     "RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;\r\n"
     "K:SMA(RSV,M1,1);\r\n"
     "D:SMA(K,M2,1);\r\n"
     "J:3*K-2*D;\r\n"
     "REFLINE:0,20,50,80,100;"},
    {"RSI", "相对强弱指标", kSubPane,
     {{"N1", 2, 100, 6, 1}, {"N2", 2, 100, 12, 1}, {"N3", 2, 100, 24, 1}},
     "LC:=REF(CLOSE,1);\r\n"
     "RSI1:SMA(MAX(CLOSE-LC,0),N1,1)/SMA(ABS(CLOSE-LC),N1,1)*100;\r\n"
     "RSI2:SMA(MAX(CLOSE-LC,0),N2,1)/SMA(ABS(CLOSE-LC),N2,1)*100;\r\n"
     "RSI3:SMA(MAX(CLOSE-LC,0),N3,1)/SMA(ABS(CLOSE-LC),N3,1)*100;\r\n"
     "REFLINE:20,50,80;"},
    {"WR", "威廉指标", kSubPane,
     {{"N", 2, 100, 10, 1}, {"N1", 2, 100, 6, 1}},
     "WR1:100*(HHV(HIGH,N)-CLOSE)/(HHV(HIGH,N)-LLV(LOW,N));\r\n"
     "WR2:100*(HHV(HIGH,N1)-CLOSE)/(HHV(HIGH,N1)-LLV(LOW,N1));\r\n"
     "REFLINE:20,50,80;"},
    {"CCI", "商品路径指标", kSubPane,
     {{"N", 2, 100, 14, 1}},
     "TYP:=(HIGH+LOW+CLOSE)/3;\r\n"
     "CCI:(TYP-MA(TYP,N))/(0.015*AVEDEV(TYP,N));\r\n"
     "REFLINE:-100,100;"},
    {"OBV", "累积能量线", kSubPane,
     {{"M", 2, 100, 30, 1}},
     "VA:=IF(CLOSE>REF(CLOSE,1),VOL,-VOL);\r\n"
     "OBV:SUM(IF(CLOSE=REF(CLOSE,1),0,VA),0);\r\n"
     "MAOBV:MA(OBV,M);"},
    {"BIAS", "乖离率", kSubPane,
     {{"N1", 2, 250, 6, 1}, {"N2", 2, 250, 12, 1}, {"N3", 2, 250, 24, 1}},
     "BIAS1:(CLOSE-MA(CLOSE,N1))/MA(CLOSE,N1)*100;\r\n"
     "BIAS2:(CLOSE-MA(CLOSE,N2))/MA(CLOSE,N2)*100;\r\n"
     "BIAS3:(CLOSE-MA(CLOSE,N3))/MA(CLOSE,N3)*100;"},
    {"DMI", "趋向指标", kSubPane,
     {{"N", 2, 90, 14, 1}, {"M", 2, 60, 6, 1}},
     "TR:=SUM(MAX(MAX(HIGH-LOW,ABS(HIGH-REF(CLOSE,1))),ABS(LOW-REF(CLOSE,1))),N);\r\n"
     "HD:=HIGH-REF(HIGH,1);\r\n"
     "LD:=REF(LOW,1)-LOW;\r\n"
     "DMP:=SUM(IF(HD>0 AND HD>LD,HD,0),N);\r\n"
     "DMM:=SUM(IF(LD>0 AND LD>HD,LD,0),N);\r\n"
     "PDI:DMP*100/TR;\r\n"
     "MDI:DMM*100/TR;\r\n"
     "ADX:MA(ABS(MDI-PDI)/(MDI+PDI)*100,M);\r\n"
     "ADXR:(ADX+REF(ADX,M))/2;"},
    {"VOL", "成交量", kSubPane,
     {{"M1", 1, 300, 5, 1}, {"M2", 1, 300, 10, 1}},
     "VOLUME:VOL,VOLSTICK;\r\n"
     "MAVOL1:MA(VOLUME,M1);\r\n"
     "MAVOL2:MA(VOLUME,M2);"},
    {"ROC", "变动率指标", kSubPane,
     {{"N", 2, 120, 12, 1}, {"M", 2, 60, 6, 1}},
     "ROC:100*(CLOSE-REF(CLOSE,N))/REF(CLOSE,N);\r\n"
     "MAROC:MA(ROC,M);"},
    {"MTM", "动量线", kSubPane,
     {{"N", 2, 120, 12, 1}, {"M", 2, 60, 6, 1}},
     "MTM:CLOSE-REF(CLOSE,N);\r\n"
     "MTMMA:MA(MTM,M);"},
    {"TRIX", "三重指数平滑平均线", kSubPane,
     {{"N", 3, 100, 12, 1}, {"M", 1, 100, 9, 1}},
     "TR:=EMA(EMA(EMA(CLOSE,N),N),N);\r\n"
     "TRIX:(TR-REF(TR,1))/REF(TR,1)*100;\r\n"
     "MATRIX:MA(TRIX,M);"},
    {"DMA", "平均线差", kSubPane,
     {{"N1", 2, 60, 10, 1}, {"N2", 2, 250, 50, 1}, {"M", 2, 100, 10, 1}},
     "DDD:MA(CLOSE,N1)-MA(CLOSE,N2);\r\n"
     "AMA:MA(DDD,M);"},
    {"BRAR", "情绪指标", kSubPane,
     {{"N", 2, 120, 26, 1}},
     "BR:SUM(MAX(0,HIGH-REF(CLOSE,1)),N)/SUM(MAX(0,REF(CLOSE,1)-LOW),N)*100;\r\n"
     "AR:SUM(HIGH-OPEN,N)/SUM(OPEN-LOW,N)*100;"},
    {"CR", "带状能量线", kSubPane,
     {{"N", 5, 300, 26, 1}, {"M1", 1, 100, 10, 1}, {"M2", 1, 100, 20, 1}},
     "MID:=REF(HIGH+LOW,1)/2;\r\n"
     "CR:SUM(MAX(0,HIGH-MID),N)/SUM(MAX(0,MID-LOW),N)*100;\r\n"
     "MA1:REF(MA(CR,M1),M1/2.5+1);\r\n"
     "MA2:REF(MA(CR,M2),M2/2.5+1);"},
    {"VR", "成交量变异率", kSubPane,
     {{"N", 5, 300, 26, 1}, {"M", 1, 100, 6, 1}},
     "TH:=SUM(IF(CLOSE>REF(CLOSE,1),VOL,0),N);\r\n"
     "TL:=SUM(IF(CLOSE<REF(CLOSE,1),VOL,0),N);\r\n"
     "TQ:=SUM(IF(CLOSE=REF(CLOSE,1),VOL,0),N);\r\n"
     "VR:100*(TH*2+TQ)/(TL*2+TQ);\r\n"
     "MAVR:MA(VR,M);"},
    {"PSY", "心理线", kSubPane,
     {{"N", 2, 100, 12, 1}, {"M", 2, 100, 6, 1}},
     "PSY:COUNT(CLOSE>REF(CLOSE,1),N)/N*100;\r\n"
     "PSYMA:MA(PSY,M);\r\n"
     "REFLINE:25,75;"},
    {"ASI", "振动升降指标", kSubPane,
     {{"M", 2, 100, 6, 1}},
     "LC:=REF(CLOSE,1);\r\n"
     "AA:=ABS(HIGH-LC);\r\n"
     "BB:=ABS(LOW-LC);\r\n"
     "CC:=ABS(HIGH-REF(LOW,1));\r\n"
     "DD:=ABS(LC-REF(OPEN,1));\r\n"
     "R:=IF(AA>BB AND AA>CC,AA+BB/2+DD/4,IF(BB>CC AND BB>AA,BB+AA/2+DD/4,CC+DD/4));\r\n"
     "X:=(CLOSE-LC+(CLOSE-OPEN)/2+LC-REF(OPEN,1));\r\n"
     "SI:=16*X/R*MAX(AA,BB);\r\n"
     "ASI:SUM(SI,0);\r\n"
     "ASIT:MA(ASI,M);"},
    {"SAR", "抛物转向", kOverlay,
     {{"N", 1, 100, 10, 1}, {"S", 1, 100, 2, 1}, {"M", 1, 100, 20, 1}},
     "SAR:SAR(N,S,M),CIRCLEDOT;"},
    {"EMV", "简易波动指标", kSubPane,
     {{"N", 2, 90, 14, 1}, {"M", 2, 60, 9, 1}},
     "VOLUME:=MA(VOL,N)/VOL;\r\n"
     "MID:=100*(HIGH+LOW-REF(HIGH+LOW,1))/(HIGH+LOW);\r\n"
     "EMV:MA(MID*VOLUME*(HIGH-LOW)/MA(HIGH-LOW,N),N);\r\n"
     "MAEMV:MA(EMV,M);"},
    {"WVAD", "威廉变异离散量", kSubPane,
     {{"N", 2, 120, 24, 1}, {"M", 2, 60, 6, 1}},
     "WVAD:SUM((CLOSE-OPEN)/(HIGH-LOW)*VOL,N)/10000;\r\n"
     "MAWVAD:MA(WVAD,M);"},
    {"ENE", "轨道线", kOverlay,
     {{"N", 2, 120, 25, 1}, {"M1", 0, 20, 6, 1}, {"M2", 0, 20, 6, 1}},
     "UPPER:(1+M1/100)*MA(CLOSE,N);\r\n"
     "LOWER:(1-M2/100)*MA(CLOSE,N);\r\n"
     "ENE:(UPPER+LOWER)/2;"},
    {"ADTM", "动态买卖气指标", kSubPane,
     {{"N", 5, 60, 23, 1}, {"M", 2, 60, 8, 1}},
     "DTM:=IF(OPEN<=REF(OPEN,1),0,MAX(HIGH-OPEN,OPEN-REF(OPEN,1)));\r\n"
     "DBM:=IF(OPEN>=REF(OPEN,1),0,MAX(OPEN-LOW,OPEN-REF(OPEN,1)));\r\n"
     "STM:=SUM(DTM,N);\r\n"
     "SBM:=SUM(DBM,N);\r\n"
     "ADTM:IF(STM>SBM,(STM-SBM)/STM,IF(STM=SBM,0,(STM-SBM)/SBM));\r\n"
     "MAADTM:MA(ADTM,M);"},
    {"SKDJ", "慢速随机指标", kSubPane,
     {{"N", 2, 90, 9, 1}, {"M", 2, 30, 3, 1}},
     "LOWV:=LLV(LOW,N);\r\n"
     "HIGHV:=HHV(HIGH,N);\r\n"
     "RSV:=EMA((CLOSE-LOWV)/(HIGHV-LOWV)*100,M);\r\n"
     "K:EMA(RSV,M);\r\n"
     "D:MA(K,M);\r\n"
     "REFLINE:20,80;"},
    {"ATR", "真实波幅", kSubPane,
     {{"N", 2, 100, 14, 1}},
     "MTR:MAX(MAX(HIGH-LOW,ABS(REF(CLOSE,1)-HIGH)),ABS(REF(CLOSE,1)-LOW));\r\n"
     "ATR:MA(MTR,N);"},
    {"OSC", "变动速率线", kSubPane,
     {{"N", 2, 100, 10, 1}, {"M", 2, 100, 6, 1}},
     "OSC:100*(CLOSE-MA(CLOSE,N));\r\n"
     "MAOSC:EMA(OSC,M);"},
    {"BBI", "多空指标", kOverlay,
     {{"M1", 1, 100, 3, 1}, {"M2", 1, 100, 6, 1}, {"M3", 1, 100, 12, 1}, {"M4", 1, 100, 24, 1}},
     "BBI:(MA(CLOSE,M1)+MA(CLOSE,M2)+MA(CLOSE,M3)+MA(CLOSE,M4))/4;"},
};

// Taken from the array itself, so the count and the bounds check follow the table when an entry is
// added or removed.
constexpr int kCount = static_cast<int>(sizeof(kStdFormulas) / sizeof(kStdFormulas[0]));
// Stops the build when the table changes size, so an entry lost or added by accident is noticed;
// change the number together with the table.
static_assert(kCount == 30);

}  // namespace

int StdFormulaCount() { return kCount; }

// Index 29 is the last valid one; 30 and negative values give null. The pointer refers to the
// static table, so it stays valid and the caller must not free it.
const NrStdFormula *StdFormulaAt(int i) { return i >= 0 && i < kCount ? &kStdFormulas[i] : nullptr; }

// Overwrites whatever definition the object had. A null target is refused before anything is
// touched, while a failure to store the source comes last and leaves the other fields already
// filled in, so a caller that gets false should not use the object as a complete formula.
bool LoadStdFormulaDefinition(const NrStdFormula &entry, CNrIndex *formula) {
  if (!formula) return false;
  // The reset has to come before the fields are filled, as clearing later would work against the
  // values written below.
  formula->Clear();
  formula->SetError("", 0, 0);
  platform::CopyGbkField(formula->name, sizeof(formula->name), entry.name);
  // The limit is the size of the destination in bytes, not characters. A Chinese character takes
  // two bytes in GBK, so MACD's nine-character description needs 18 bytes.
  platform::CopyGbkField(formula->description, sizeof(formula->description), entry.description);
  formula->flags = entry.flags;
  for (const NrStdParam &p : entry.params) {
    // An entry lists at most four parameters for five slots, and the slots left out are
    // zero-initialized, so their null name ends the list. An entry using all five would end with
    // the array instead.
    if (!p.name) break;
    // Value-initialized so that any member not assigned below is zero rather than indeterminate.
    CNrIndexParam record{};
    platform::CopyGbkField(record.name, sizeof(record.name), p.name);
    record.min = p.min;
    record.max = p.max;
    record.defaultValue = p.defaultValue;
    record.step = p.step;
    // A freshly loaded formula starts from its defaults, for example 12, 26 and 9 for MACD.
    record.current = p.defaultValue;
    formula->AddParam(record);
  }
  // The length is in bytes and leaves out the terminating NUL. This is the only step whose failure
  // is reported to the caller.
  return StoreFormulaText(formula->source, entry.source, std::strlen(entry.source));
}
