#pragma once
// Page 3 of `pedent`, "Recibo de Documentos (del conductor)": which of the
// invoice documents that went out with a delivery came back with the driver,
// and, when the original did not, the client's payment receipt checked in the
// receivables history. The delivery row of MENTREGA is completed once.
#include <QString>
#include <array>
#include <cstdint>
#include <string>

#include "forms/focus.h"
#include "orders/pedent.h"

class QLabel;

namespace forms {
class Button;
class CheckBox;
class DateBox;
class NumberBox;
class TextBox;
}  // namespace forms

namespace orders {

inline const QString kNoSuchDelivery = QStringLiteral("EL NUMERO DE ENTREGA INDICACO NO EXISTE");
inline const QString kAlreadyRecorded = QStringLiteral("ESTA ENTREGA YA FUE ACTUALIZADA. NO SE PUEDE MODIFICAR");
inline const QString kOrderMissing = QStringLiteral("EL PEDIDO CORRESPONDIENTE NO FUE ENCONTRADO: ");
inline const QString kReceiptNeeded = QStringLiteral("DEBE INDICAR EL NUMERO DE RECIBO");
inline const QString kReceiptTooLong =
    QStringLiteral("EL NUMERO DE RECIBO DEBE TENER HASTA 6 DIGITOS, CON O SIN QT DELANTE");
inline const QString kReceiptNotFound = QStringLiteral("NO SE ENCONTRO EL RECIBO INDICADO");
inline const QString kReceiptOtherClient =
    QStringLiteral("EL CODIGO-CLIENTE DEL RECIBO NO COINCIDE CON EL DE LA FACTURA");
inline const QString kConfirmRecording = QStringLiteral("DESEA ACTUALIZAR EL REGISTRO");
// "EL VALOR DEL RECIBO (1500.00)  NO COINCIDE CON EL TOTAL DE LA FACTURA"
QString receiptAmountMessage(double amount);

// The delivery number in the box: the typed text read as a whole number, as
// VAL() reads it (leading blanks, a sign, digits; anything else ends it).
int64_t deliveryNumber(const QString& typed);

class DocumentsPage : public PedentPage {
 public:
  explicit DocumentsPage(Pedent& frame);

  QWidget* entryField() override;

 private:
  enum Doc { Original = 0, Copy1 = 1, Copy2 = 2 };

  void build();
  // The page as on entering "No. Entrega": nothing loaded, every mark hidden.
  void clearPage();
  void clearHeader();
  forms::Leave leaveNumber();
  forms::Leave load(int64_t nument);
  void toggle(Doc d);
  void setAll(bool received);
  void showReceived();
  void enterReceipt();
  forms::Leave leaveReceipt();
  // Runs the receipt check: true when no receipt is needed or the one typed
  // belongs to the client and the invoice total.
  bool checkReceipt();
  bool receiptPending() const { return sent_[Original] && !received_[Original]; }
  void record();
  void undo();
  void search();
  // Focus moves that leave a box without its check: buttons that give the
  // page up or act for themselves.
  bool leavesWithoutCheck(QWidget* to) const;

  int64_t nument_ = 0;  // 0: nothing loaded
  uint32_t recno_ = 0;
  std::array<bool, 3> sent_{};
  std::array<bool, 3> received_{};

  forms::TextBox* number_;
  forms::Button* search_;
  forms::TextBox* factura_;
  forms::DateBox* fecha_;
  forms::NumberBox* clientNo_;
  forms::TextBox* clientName_;
  forms::TextBox* deliverTo_;
  forms::TextBox* address_;
  forms::DateBox* deliveryDate_;
  forms::TextBox* receiver_;
  forms::NumberBox* total_;
  std::array<QLabel*, 3> sentMark_{};
  std::array<forms::Button*, 3> receivedToggle_{};
  std::array<QLabel*, 3> checkPicture_{};
  forms::CheckBox* all_;
  forms::TextBox* receipt_;
  forms::NumberBox* amount_;
  QLabel* totalDiff_;
  QLabel* amountDiff_;
  forms::TextBox* remark_;
  forms::Button* save_;
  forms::Button* undo_;
  forms::Button* quit_;
};

}  // namespace orders
